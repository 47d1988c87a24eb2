#pragma once

// A throwaway menu folder for tests: pictures in known colours, an arun.txt, and the process's
// current directory moved into it for as long as the fixture lives.

#include "forms/messagebox.h"
#include "tests/menutext.h"
#include "tests/writefile.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

// The default picture's colour in the menus that the tests write.
inline const QColor kDefaultColour(10, 120, 30);

// The colour of entry `index`'s picture, so that pictures tell which icon they came from; the
// colours repeat after 50 entries.
inline QColor iconColour(int index) {
    return QColor(200, 40, 5 * (index % 50));
}

class MenuFolder {
public:
    MenuFolder()
        : m_previous(QDir::currentPath()) {
        QDir::setCurrent(m_dir.path());
    }
    ~MenuFolder() { QDir::setCurrent(m_previous); }
    MenuFolder(const MenuFolder&) = delete;
    MenuFolder& operator=(const MenuFolder&) = delete;

    QString path(const QString& name) const { return m_dir.filePath(name); }

    // A picture of one colour; the format follows the name's suffix unless one is given.
    void picture(const QString& name, const QColor& color, QSize size = {64, 48},
                 const char* format = nullptr) const {
        QImage image(size, QImage::Format_RGB32);
        image.fill(color);
        QVERIFY(image.save(path(name), format));
    }

    void file(const QString& name, const QByteArray& bytes, FileMode mode = FileMode::Plain) const {
        writeFile(path(name), bytes, mode);
    }

    void menu(const QByteArray& bytes) const { file(QStringLiteral("arun.txt"), bytes); }

    // A menu of entries "Program <i>", "Installs program <i>, quickly", each with a picture in
    // iconColour(i) and started by `command`, and the default picture in kDefaultColour; then
    // `tail`.
    void colourMenu(int entries, const QByteArray& command, const QByteArray& tail = {}) const {
        picture(QStringLiteral("default.png"), kDefaultColour);
        QList<MenuEntryText> text;
        for (int i = 0; i < entries; ++i) {
            const QByteArray number = QByteArray::number(i);
            picture(QString::fromLatin1("icon" + number + ".png"), iconColour(i));
            text.append({"Program " + number, "icon" + number + ".png", command,
                         "\"Installs program " + number + ", quickly\""});
        }
        menu(menuText("default.png", text) + tail);
    }

    // A menu of n entries that all use one picture, one field a line; the default preview first.
    static QByteArray entries(int n, const QByteArray& defaultPicture = "default.png",
                              const QByteArray& picture = "icon.png") {
        QList<MenuEntryText> entries;
        for (int i = 0; i < n; ++i) {
            const QByteArray number = QByteArray::number(i);
            entries.append({"Program " + number, picture, "./setup" + number + ".sh",
                            "\"Installs program " + number + ", quickly\""});
        }
        return menuText(defaultPicture, entries);
    }

private:
    QTemporaryDir m_dir;
    QString m_previous;
};

// A folder in the current directory named "caf" and the byte 0xE9 (an older Latin-1 name), which
// is not valid UTF-8 and so cannot pass through a QString. QTemporaryDir cannot remove it for
// that reason; it is removed here, with everything in it, by its bytes.
class Latin1Folder {
public:
    static constexpr const char* kName = "caf\xe9";

    Latin1Folder() {
        char current[4096];
        if (::getcwd(current, sizeof current) && ::mkdir(kName, 0700) == 0)
            m_path = QByteArray(current) + '/' + kName;
    }
    ~Latin1Folder() {
        if (!m_path.isEmpty()) {
            ::nftw(
                m_path.constData(),
                [](const char* path, const struct stat*, int, struct FTW*) {
                    return ::remove(path);
                },
                16, FTW_DEPTH | FTW_PHYS);
        }
    }
    Latin1Folder(const Latin1Folder&) = delete;
    Latin1Folder& operator=(const Latin1Folder&) = delete;

    // Its absolute path as bytes; empty when it could not be made.
    const QByteArray& path() const { return m_path; }

private:
    QByteArray m_path;
};

// Records error reports instead of showing a modal box, for as long as it lives: "title / text"
// in `reports`, and what each says about why in `details`.
class ReportRecorder {
public:
    ReportRecorder() {
        m_previous = forms::setErrorReporter(
            [this](const QString& title, const QString& text, const QString& why) {
                reports << title + QLatin1String(" / ") + text;
                details << why;
            });
    }
    ~ReportRecorder() { forms::setErrorReporter(std::move(m_previous)); }
    ReportRecorder(const ReportRecorder&) = delete;
    ReportRecorder& operator=(const ReportRecorder&) = delete;

    QStringList reports;
    QStringList details;

private:
    forms::ErrorReporter m_previous;
};

// The colour in the middle of a picture, to tell pictures apart.
inline QColor centreColor(const QImage& image) {
    return image.isNull() ? QColor() : image.pixelColor(image.width() / 2, image.height() / 2);
}
