/*
 * Tests the menu loader by building a menu folder for each case, calling Form_Load on a fresh
 * Form1 and then checking the form's state, the icons' twip geometry, the pictures shown and the
 * error reports raised. Every test follows the same order: write the pictures and the menu through
 * MenuFolder, create the ReportRecorder, then create the form and load it, so that reports raised
 * during the load are collected. Pictures are painted in known colours, and shownColour reads a
 * view's centre pixel to tell which file an image view ended up showing. Data-driven tests pair
 * each _data slot with a table of rows that QTest runs the matching slot over, one row at a time.
 */
#include "load/loader.h"
#include "tests/menufolder.h"
#include "tests/standarderror.h"
#include "window/form1.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// Colour that icon pictures are painted in, so that comparing a view's centre pixel with it shows
// that the view holds an icon file's picture.
const QColor kIconColour(200, 40, 40);

// Takes the centre colour of the view's picture image through centreColor; the tests compare it
// with the colour a picture file was written in.
QColor shownColour(const forms::ImageView* view) {
    return centreColor(view->picture().image());
}

} // namespace

class TestLoader : public QObject {
    Q_OBJECT

private slots:
    void completeRead_data();
    void completeRead();
    void parksWhenPanelHeightMeetsThePlace();
    void openFailure_data();
    void openFailure();
    void defaultPreviewStage_data();
    void defaultPreviewStage();
    void entryFailure_data();
    void entryFailure();
    void blankLinesEndTheFile_data();
    void blankLinesEndTheFile();
    void tooManyEntries();
    void fieldsAndPictures();
    void reportSaysWhy_data();
    void reportSaysWhy();
    void reportBoxShowsWhy();
    void writtenOnWindows_data();
    void writtenOnWindows();
    void systemMenuFileFirst_data();
    void systemMenuFileFirst();
};

// The counts straddle 12, the number of icons that stand in the laid-out strip, and reach 256, the
// most entries a menu may hold; tooManyEntries shows that 257 fails.
void TestLoader::completeRead_data() {
    QTest::addColumn<int>("entries");
    for (int n : {1, 3, 11, 12, 47, 60, 256})
        QTest::addRow("%d entries", n) << n;
}

void TestLoader::completeRead() {
    QFETCH(int, entries);
    MenuFolder folder;
    folder.picture("default.png", kDefaultColour);
    folder.picture("icon.png", kIconColour);
    // Entries are named "Program i" with command "./setup i.sh", and the description of entry 0
    // holds a comma, so the last compare also checks that it is read as a single field.
    folder.menu(MenuFolder::entries(entries));
    // Created before Form_Load so that any report raised during the load lands in
    // recorder.reports; an empty list means the read was complete.
    ReportRecorder recorder;

    Form1 form;
    Form_Load(form);

    QCOMPARE(recorder.reports, QStringList());
    QCOMPARE(int(form.state.numprogs), entries);
    // Command1 is the INSTALL button, which is hidden once every entry has been read.
    QVERIFY(form.Command1->isHidden());
    QCOMPARE(shownColour(form.Image2), kDefaultColour);
    // No icon exists past the last entry, so the icon array grows to exactly the number of
    // entries.
    QCOMPARE(form.Image1->element(entries), nullptr);
    for (int i = 0; i < entries; ++i) {
        const forms::ImageView* icon = form.Image1->element(i);
        QVERIFY(icon);
        QVERIFY(!icon->isHidden());
        // Placed icons take the fixed column and size: 120 twips from the left and 600 by 600
        // twips, which at 15 twips per pixel is 40 by 40 pixels.
        QCOMPARE(icon->twipLeft(), 120.0f);
        QCOMPARE(icon->twipWidth(), 600.0f);
        QCOMPARE(icon->twipHeight(), 600.0f);
        QCOMPARE(icon->geometry().size(), QSize(40, 40));
        // With the laid-out panel (7245 twips) icons 0 to 11 stand in the strip and the rest
        // are parked under it.
        const float expectedTop = i <= 11 ? float(700 * i + 100) : 8245.0f;
        QCOMPARE(icon->twipTop(), expectedTop);
        QCOMPARE(shownColour(icon), kIconColour);
        QCOMPARE(form.state.progname[i], QStringLiteral("Program %1").arg(i));
    }
    // Checks the last entry read, so a loss at the end of the file would show here.
    QCOMPARE(form.state.progcmd[entries - 1], QStringLiteral("./setup%1.sh").arg(entries - 1));
    QCOMPARE(form.state.progdesc[0], QStringLiteral("Installs program 0, quickly"));
}

// Icon i is parked when its place of 700 x i twips reaches the panel height plus 1000 twips.
void TestLoader::parksWhenPanelHeightMeetsThePlace() {
    MenuFolder folder;
    folder.picture("icon.png", kIconColour);
    folder.menu(MenuFolder::entries(12));
    ReportRecorder recorder;

    Form1 form;
    // Height + 1000 = 7000 = 10 x 700: icon 10's place equals the parking place and is parked.
    form.Picture1->setTwipHeight(6000);
    Form_Load(form);
    QCOMPARE(int(form.state.numprogs), 12);
    // Icon 9's place, 6300, is under 7000, so it stands at 700 x 9 + 100 = 6400. Icon 11's place,
    // 7700, is over 7000, so it is parked beside icon 10.
    QCOMPARE(form.Image1->element(9)->twipTop(), 6400.0f);
    QCOMPARE(form.Image1->element(10)->twipTop(), 7000.0f);
    QCOMPARE(form.Image1->element(11)->twipTop(), 7000.0f);
}

// Three ways that opening arun.txt can fail, each expected to raise Error 300.
void TestLoader::openFailure_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("no menu file") << "missing";
    QTest::newRow("directory") << "directory";
    QTest::newRow("unreadable") << "unreadable";
}

void TestLoader::openFailure() {
    QFETCH(QString, kind);
    MenuFolder folder;
    if (kind == "directory") {
        // The relative path names the menu file in the folder the loader reads, so that a
        // directory stands where the file is looked for.
        QVERIFY(QDir().mkdir("arun.txt"));
    } else if (kind == "unreadable") {
        folder.menu(MenuFolder::entries(1));
        // Clears every permission bit on the menu file.
        QFile::setPermissions(folder.path("arun.txt"), QFileDevice::Permissions());
        // A process that can still open the file cannot produce this case, so the row is skipped
        // instead of failing.
        if (QFile(folder.path("arun.txt")).open(QIODevice::ReadOnly))
            QSKIP("running with rights that read any file");
    }
    ReportRecorder recorder;

    Form1 form;
    Form_Load(form);

    // Error 300 marks a failure to open the menu file, as distinct from Error 500 for a failure
    // inside it.
    QCOMPARE(recorder.reports, QStringList{"Error 300 / File Open Error"});
    QCOMPARE(int(form.state.numprogs), 0);
    // After a failed open, nothing from the file is stored and neither the default preview nor any
    // icon is loaded.
    QVERIFY(form.state.defpic.isEmpty());
    QVERIFY(form.Image2->picture().isNull());
    const forms::ImageView* first = form.Image1->element(0);
    // Top 120, height 500 and a 640 by 480 picture differ from the top 100 and height 600 that a
    // placed icon gets, which shows that the first icon was not placed.
    QCOMPARE(first->twipGeometry().top, 120.0f);
    QCOMPARE(first->twipGeometry().height, 500.0f);
    QCOMPARE(first->picture().image().size(), QSize(640, 480));
    // Only a complete read hides INSTALL; the keys have no icon to pick.
    QVERIFY(!form.Command1->isHidden());
    // With no icons counted as shown, the keys have none to move between.
    QCOMPARE(int(form.state.numshown), 0);
}

// The first field of the menu names the default preview picture. These rows cover an empty,
// missing, corrupt or unloadable name, and in every one of them no report is raised.
void TestLoader::defaultPreviewStage_data() {
    QTest::addColumn<QByteArray>("menu");
    QTest::addColumn<QString>("defpic");
    QTest::addColumn<bool>("previewShown");
    QTest::addColumn<int>("entries");

    // An empty file counts as a complete read: no report, and INSTALL is hidden as the test goes
    // on to check.
    QTest::newRow("empty file") << QByteArray() << "" << false << 0;
    QTest::newRow("only the default picture")
        << QByteArray("default.png\r\n") << "default.png" << true << 0;
    QTest::newRow("default picture without line end")
        << QByteArray("default.png") << "default.png" << true << 0;
    // The second argument of MenuFolder::entries is the default picture field, here left empty.
    QTest::newRow("empty default field") << MenuFolder::entries(2, "") << "" << false << 2;
    QTest::newRow("missing default picture")
        << MenuFolder::entries(2, "nothing.png") << "nothing.png" << false << 2;
    QTest::newRow("corrupt default picture")
        << MenuFolder::entries(2, "corrupt.png") << "corrupt.png" << false << 2;
    QTest::newRow("default picture is a directory")
        << MenuFolder::entries(2, "folder") << "folder" << false << 2;
    // The file is PNG data under a .jpg name, and it is shown, so the image format is taken from
    // the content.
    QTest::newRow("format from content, not name")
        << MenuFolder::entries(1, "really-a-png.jpg") << "really-a-png.jpg" << true << 1;
}

void TestLoader::defaultPreviewStage() {
    QFETCH(QByteArray, menu);
    QFETCH(QString, defpic);
    QFETCH(bool, previewShown);
    QFETCH(int, entries);

    MenuFolder folder;
    folder.picture("default.png", kDefaultColour);
    // Writes PNG data of 64 by 48 pixels whatever the extension, for the "format from content"
    // row.
    folder.picture("really-a-png.jpg", kDefaultColour, {64, 48}, "PNG");
    folder.picture("icon.png", kIconColour);
    // Nineteen bytes that no image reader decodes; the explicit length keeps the whole literal.
    folder.file("corrupt.png", QByteArray("\x89PNG\r\n\x1a\n-not-really", 19));
    // A directory named "folder", for the row whose default picture names a directory.
    QVERIFY(QDir().mkdir("folder"));
    folder.menu(menu);
    ReportRecorder recorder;

    Form1 form;
    Form_Load(form);

    QCOMPARE(recorder.reports, QStringList());
    QCOMPARE(form.state.defpic, defpic);
    // The preview counts as shown only when Image2 holds a non-null picture.
    QCOMPARE(!form.Image2->picture().isNull(), previewShown);
    if (previewShown)
        QCOMPARE(shownColour(form.Image2), kDefaultColour);
    QCOMPARE(int(form.state.numprogs), entries);
    QVERIFY(form.Command1->isHidden());
    // With no entries, the first icon keeps its unplaced top and width, as in openFailure.
    if (entries == 0) {
        QCOMPARE(form.Image1->element(0)->twipTop(), 120.0f);
        QCOMPARE(form.Image1->element(0)->twipWidth(), 500.0f);
    }
}

// Each row makes one entry fail and gives the slot it fails in, the four fields stored for that
// slot, the icon's top, and how many icons count as shown.
void TestLoader::entryFailure_data() {
    QTest::addColumn<QByteArray>("menu");
    QTest::addColumn<int>("failingSlot");
    QTest::addColumn<QStringList>("failingFields"); // name, picture, command, description
    QTest::addColumn<float>("failingTop");          // -1: the icon was never created
    QTest::addColumn<int>("shown");                 // icons placed, which the keys pick among

    const QByteArray two = MenuFolder::entries(2);
    // When the picture fails, reading stops before the command and description, so they stay
    // empty. The first icon keeps its unplaced top of 120, and no icon counts as shown.
    QTest::newRow("missing picture in first entry")
        << QByteArray("default.png\r\nA\r\nnothing.png\r\ncmd\r\ndesc\r\n") << 0
        << QStringList{"A", "nothing.png", "", ""} << 120.0f << 0;
    // Entry 2's icon is created from the first icon and keeps its top of 100, instead of being
    // moved to 700 x 2 + 100 = 1500.
    QTest::newRow("missing picture in third entry")
        << two + "C\r\nnothing.png\r\ncmd\r\ndesc\r\n"
        << 2 << QStringList{"C", "nothing.png", "", ""} << 100.0f << 2;
    QTest::newRow("corrupt picture") << two + "C\r\ncorrupt.gif\r\ncmd\r\ndesc\r\n"
                                     << 2 << QStringList{"C", "corrupt.gif", "", ""} << 100.0f << 2;
    // The file ends before the picture field, so no icon is created for slot 2, while the two
    // earlier icons still count as shown.
    QTest::newRow("ends after the name") << two + "C\r\n"
                                         << 2 << QStringList{"C", "", "", ""} << -1.0f << 2;
    // The picture loaded, so icon 2 is placed at 1500 and counted, which makes three shown, even
    // though the entry is incomplete.
    QTest::newRow("ends after the picture")
        << two + "C\r\nicon.png\r\n"
        << 2 << QStringList{"C", "icon.png", "", ""} << 1500.0f << 3;
    // The command has no line end but runs to the end of the file, so it is stored whole.
    QTest::newRow("ends after the command")
        << two + "C\r\nicon.png\r\ncmd" << 2 << QStringList{"C", "icon.png", "cmd", ""} << 1500.0f
        << 3;
    QTest::newRow("ends after the command's line end")
        << two + "C\r\nicon.png\r\ncmd\r\n"
        << 2 << QStringList{"C", "icon.png", "cmd", ""} << 1500.0f << 3;
    // Not at the end, an empty line is a field: the third entry's name, and its name the picture.
    QTest::newRow("empty line between entries") << two + "\r\nC\r\nicon.png\r\ncmd\r\ndesc\r\n"
                                                << 2 << QStringList{"", "C", "", ""} << 100.0f << 2;
}

void TestLoader::entryFailure() {
    QFETCH(QByteArray, menu);
    QFETCH(int, failingSlot);
    QFETCH(QStringList, failingFields);
    QFETCH(float, failingTop);
    QFETCH(int, shown);

    MenuFolder folder;
    folder.picture("default.png", kDefaultColour);
    folder.picture("icon.png", kIconColour);
    // A short file that the GIF reader cannot decode, so the entry's picture load fails.
    folder.file("corrupt.gif", "GIF89a\x10\x00\x10\x00 truncated");
    folder.menu(menu);
    ReportRecorder recorder;

    Form1 form;
    Form_Load(form);

    // Error 500 marks a failure inside the menu file after it was opened.
    QCOMPARE(recorder.reports, QStringList{"Error 500 / File Open Error"});
    // numprogs stays 0 even though earlier entries were stored, so the count is set only by a
    // complete read.
    QCOMPARE(int(form.state.numprogs), 0);
    QCOMPARE(int(form.state.numshown), shown);
    QCOMPARE(shownColour(form.Image2), kDefaultColour);
    // Only a complete read hides INSTALL.
    QVERIFY(!form.Command1->isHidden());
    // A command line is kept, for INSTALL to start, once it was read to its end.
    QCOMPARE(form.state.commandRead(failingSlot), !failingFields.at(2).isEmpty());
    // Entries before the failing one are stored and placed as usual at 700 x i + 100.
    for (int i = 0; i < failingSlot; ++i) {
        QCOMPARE(form.state.progname[i], QStringLiteral("Program %1").arg(i));
        QCOMPARE(form.Image1->element(i)->twipTop(), float(700 * i + 100));
    }
    const QStringList stored = {form.state.progname[failingSlot], form.state.progpic[failingSlot],
                                form.state.progcmd[failingSlot], form.state.progdesc[failingSlot]};
    QCOMPARE(stored, failingFields);
    const forms::ImageView* icon = form.Image1->element(failingSlot);
    if (failingTop < 0) {
        // Icon 0 exists before any load, so only a later slot can lack its icon.
        QVERIFY(failingSlot == 0 || !icon);
        return;
    }
    QVERIFY(icon);
    QVERIFY(!icon->isHidden());
    QCOMPARE(icon->twipWidth(), 600.0f);
    // An icon whose picture failed keeps the picture and the top it took over from the first.
    QCOMPARE(icon->twipTop(), failingTop);
    // Only icons after the first hold a picture taken over from icon 0, which shows icon.png; the
    // first icon holds the form's own picture.
    if (failingSlot > 0)
        QCOMPARE(shownColour(icon), kIconColour);
}

// Each row appends trailing blank space to a complete menu and gives the number of entries
// expected.
void TestLoader::blankLinesEndTheFile_data() {
    QTest::addColumn<QByteArray>("menu");
    QTest::addColumn<int>("entries");

    const QByteArray two = MenuFolder::entries(2);
    QTest::newRow("one empty line") << two + "\r\n" << 2;
    QTest::newRow("several empty lines") << two + "\r\n\r\n\r\n" << 2;
    // Four empty lines would make an entry of empty fields, were they not the end.
    QTest::newRow("four empty lines") << two + "\r\n\r\n\r\n\r\n" << 2;
    // Lines that hold only blanks and tabs count as empty, including a last line without a line
    // end.
    QTest::newRow("lines of blanks and tabs") << two + "  \r\n\t\r\n \t " << 2;
    QTest::newRow("LF") << two + "\n\n" << 2;
    QTest::newRow("CR") << two + "\r\r" << 2;
    // Drops the final CR LF, so the blanks sit right after the last description and are trimmed
    // from it.
    QTest::newRow("after a description without line end") << two.chopped(2) + "  \r\n\r\n" << 2;
    // Blank lines after the default picture leave no entries and raise no report.
    QTest::newRow("after the default picture") << QByteArray("default.png\r\n\r\n \r\n") << 0;
    QTest::newRow("blank lines alone") << QByteArray("\r\n\r\n\r\n") << 0;
}

// Blank lines after the last entry, as editors leave them, end the file.
void TestLoader::blankLinesEndTheFile() {
    QFETCH(QByteArray, menu);
    QFETCH(int, entries);

    MenuFolder folder;
    folder.picture("default.png", kDefaultColour);
    folder.picture("icon.png", kIconColour);
    folder.menu(menu);
    ReportRecorder recorder;

    Form1 form;
    Form_Load(form);

    QCOMPARE(recorder.reports, QStringList());
    QCOMPARE(int(form.state.numprogs), entries);
    QCOMPARE(int(form.state.numshown), entries);
    QVERIFY(form.Command1->isHidden());
    // Icon 0 exists even with no entries, so for an empty menu the check starts at index 1.
    QCOMPARE(form.Image1->element(std::max(entries, 1)), nullptr);
    // The blank lines were not stored as the name of one more entry.
    QCOMPARE(form.state.progname[entries], QString());
    if (entries > 0) {
        QCOMPARE(form.state.progdesc[entries - 1],
                 QStringLiteral("Installs program %1, quickly").arg(entries - 1));
    }
}

// The menu's first 256 entries are read and stored, and the 257th raises Error 500.
void TestLoader::tooManyEntries() {
    MenuFolder folder;
    folder.picture("icon.png", kIconColour);
    folder.menu(MenuFolder::entries(257));
    ReportRecorder recorder;

    Form1 form;
    Form_Load(form);

    QCOMPARE(recorder.reports, QStringList{"Error 500 / File Open Error"});
    QCOMPARE(int(form.state.numprogs), 0);
    // The last entry that fits, index 255, was stored whole, with its icon created; no icon exists
    // for index 256.
    QCOMPARE(form.state.progname[255], QStringLiteral("Program 255"));
    QCOMPARE(form.state.progdesc[255], QStringLiteral("Installs program 255, quickly"));
    QVERIFY(form.Image1->element(255));
    QCOMPARE(form.Image1->element(256), nullptr);
}

// One menu mixes every way of writing fields: blanks around fields, quoted fields that hold
// commas, a tab inside a name, and LF, CR LF and CR line ends.
void TestLoader::fieldsAndPictures() {
    MenuFolder folder;
    folder.picture("a.bmp", QColor(1, 2, 250));
    // A JPEG picture of 80 by 60 pixels; JPEG is lossy, so its colour is compared within a
    // tolerance below.
    folder.picture("b.jpg", QColor(250, 250, 0), {80, 60});
    folder.menu("  default.png  \n"
                "\"Alpha, the first\",a.bmp,./alpha.sh --yes,\"Alpha, does things\"\n"
                "Beta\tb.jpg\r\n"
                "\tb.jpg\r\n"
                "beta.sh\r\n"
                "Beta desc\r"
                "Gamma\n"
                "\n" // an empty picture field: the icon shows nothing, and no report
                "gamma\n"
                "Gamma desc");
    ReportRecorder recorder;

    Form1 form;
    Form_Load(form);

    QCOMPARE(recorder.reports, QStringList());
    QCOMPARE(int(form.state.numprogs), 3);
    QCOMPARE(form.state.defpic, QStringLiteral("default.png"));
    QCOMPARE(form.state.progname[0], QStringLiteral("Alpha, the first"));
    QCOMPARE(form.state.progcmd[0], QStringLiteral("./alpha.sh --yes"));
    QCOMPARE(form.state.progdesc[0], QStringLiteral("Alpha, does things"));
    QCOMPARE(form.state.progname[1], QStringLiteral("Beta\tb.jpg"));
    QCOMPARE(form.state.progpic[1], QStringLiteral("b.jpg"));
    QCOMPARE(form.state.progdesc[1], QStringLiteral("Beta desc"));
    QCOMPARE(form.state.progpic[2], QString());
    QCOMPARE(shownColour(form.Image1->element(0)), QColor(1, 2, 250));
    // The JPEG decode may move the colour a little, so red is checked to lie within 8 of 250.
    QVERIFY(qAbs(shownColour(form.Image1->element(1)).red() - 250) < 8);
    // An empty picture field leaves the icon empty but visible, and still placed at 700 x 2 + 100
    // = 1500.
    QVERIFY(form.Image1->element(2)->picture().isNull());
    QVERIFY(!form.Image1->element(2)->isHidden());
    QCOMPARE(form.Image1->element(2)->twipTop(), 1500.0f);
}

// Each row gives a menu, the report title expected and the first line of the details, which holds
// the file, the line and the column where the error is found.
void TestLoader::reportSaysWhy_data() {
    QTest::addColumn<QByteArray>("menu"); // empty: no menu file at all
    QTest::addColumn<QString>("report");
    QTest::addColumn<QString>("why"); // the first line of the details

    const QByteArray def = "default.png\r\n";
    const QByteArray paint = "Paint\r\nicon.png\r\n./setup.sh\r\nDraws.\r\n";
    QTest::newRow("no menu file") << QByteArray() << "Error 300"
                                  << "arun.txt: error: cannot open the menu file: No such file or "
                                     "directory";
    QTest::newRow("menu file is a folder")
        << QByteArray("folder") << "Error 300"
        << "arun.txt: error: cannot open the menu file: is a directory";
    QTest::newRow("missing picture")
        << def + paint + "Birds\r\nbirds.png\r\n./birds.sh\r\nWatches.\r\n"
        << "Error 500"
        << "arun.txt:7:1: error: picture \"birds.png\" of entry 2 \"Birds\" cannot be loaded: No "
           "such file or directory";
    // The control byte in the name is written as \x1b in the report, not passed through to the
    // text.
    QTest::newRow("escape sequence in the name")
        << def + "Evil\x1b[2J\r\nbirds.png\r\n./birds.sh\r\nWatches.\r\n"
        << "Error 500"
        << "arun.txt:3:1: error: picture \"birds.png\" of entry 1 \"Evil\\x1b[2J\" cannot be "
           "loaded: No such file or directory";
    // The column, 3, is where the picture field starts after its two blanks.
    QTest::newRow("picture is a folder")
        << def + "Birds\r\n  pics\r\n./birds.sh\r\nWatches.\r\n"
        << "Error 500"
        << "arun.txt:3:3: error: picture \"pics\" of entry 1 \"Birds\" cannot be loaded: is a "
           "directory";
    QTest::newRow("picture is not a picture")
        << def + "Notes\r\nnotes.txt\r\n./notes.sh\r\nWrites.\r\n"
        << "Error 500"
        << "arun.txt:3:1: error: picture \"notes.txt\" of entry 1 \"Notes\" cannot be loaded: "
           "Unsupported image format";
    QTest::newRow("ends inside an entry")
        << def + paint + "Birds\r\nicon.png\r\n"
        << "Error 500"
        << "arun.txt:6:1: error: the file ends inside entry 2 \"Birds\": its command line and "
           "description are missing";
    QTest::newRow("ends after the command line")
        << def + paint + "Birds\r\nicon.png\r\n./birds.sh\r\n"
        << "Error 500"
        << "arun.txt:6:1: error: the file ends inside entry 2 \"Birds\": its description is "
           "missing; its command line was read whole, so INSTALL can still start it";
    // A command line that is too long is reported as an error, not cut short.
    QTest::newRow("command line too long")
        << def + "Paint\r\nicon.png\r\n./setup.sh " + QByteArray(9000, 'x') + "\r\nDraws.\r\n"
        << "Error 500"
        << "arun.txt:4:1: error: the command line of entry 1 is longer than 8192 bytes, more than "
           "the menu reads";
    QTest::newRow("one entry too many")
        << MenuFolder::entries(257) << "Error 500"
        << "arun.txt:1026:1: error: entry 257 \"Program 256\" is one too many: the menu holds 256 "
           "entries at the most";
}

// A report says what failed and where, in the box's details and on standard error alike, in the
// form tavelin-check writes it, and points to tavelin-check for the rest.
void TestLoader::reportSaysWhy() {
    QFETCH(QByteArray, menu);
    QFETCH(QString, report);
    QFETCH(QString, why);

    MenuFolder folder;
    folder.picture("default.png", kDefaultColour);
    folder.picture("icon.png", kIconColour);
    folder.file("notes.txt", "Just some notes.\n");
    QVERIFY(QDir().mkdir("pics"));
    // The marker "folder" stands for a menu path that is a directory; an empty menu writes no menu
    // file at all.
    if (menu == "folder")
        QVERIFY(QDir().mkdir("arun.txt"));
    else if (!menu.isEmpty())
        folder.menu(menu);
    ReportRecorder recorder;
    // Collects what is written to standard error during the load, to compare with the box's
    // details.
    StandardErrorCapture standardError;

    Form1 form;
    Form_Load(form);

    // Every report's details end with the same line pointing to tavelin-check.
    const QString details =
        why + "\nRun tavelin-check in the menu's folder to see everything that is wrong with "
              "arun.txt.";
    QCOMPARE(recorder.reports, QStringList{report + " / File Open Error"});
    QCOMPARE(recorder.details, QStringList{details});
    // Standard error receives the same details followed by a line end.
    QCOMPARE(standardError.text(), details + '\n');
}

// No ReportRecorder is created here, and the test expects a real modal QMessageBox to open on the
// failed open.
void TestLoader::reportBoxShowsWhy() {
    MenuFolder folder;
    bool shown = false;
    QString details;
    // The box is modal: it is read and closed from inside its own event loop.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        shown = true;
        details = box->detailedText();
        // Accepting the box ends its event loop, so that Form_Load can return.
        box->accept();
    });
    Form1 form;
    Form_Load(form);

    QVERIFY(shown);
    QCOMPARE(details, u"arun.txt: error: cannot open the menu file: No such file or directory\n"
                      u"Run tavelin-check in the menu's folder to see everything that is wrong "
                      u"with arun.txt."_s);
}

// Menus written on Windows against folder layouts on a case-sensitive file system: the file
// that the icon shows, by its colour, or the report.
void TestLoader::writtenOnWindows_data() {
    // Each row gives the pictures to create, the menu file names to write, the picture field as
    // written, and the outcome expected.
    QTest::addColumn<QStringList>("pictures"); // made in this order, each in a colour of its own
    QTest::addColumn<QStringList>("menuFiles");
    QTest::addColumn<QByteArray>("picture");
    QTest::addColumn<int>("shown"); // which picture the icon shows; -1: Error 500, -2: Error 300

    const QStringList arun{"arun.txt"};
    // Backslashes written in the field act as path separators.
    QTest::newRow("backslash") << QStringList{"pics/atlas.png"} << arun
                               << QByteArray("pics\\atlas.png") << 0;
    QTest::newRow("dot and backslashes")
        << QStringList{"pics/atlas.png"} << arun << QByteArray(".\\pics\\atlas.png") << 0;
    QTest::newRow("letter case") << QStringList{"Pics/Atlas.PNG"} << arun
                                 << QByteArray("PICS/atlas.png") << 0;
    QTest::newRow("backslash and letter case")
        << QStringList{"Pics/Atlas.png"} << arun << QByteArray("pics\\ATLAS.PNG") << 0;
    // A file whose name really contains a backslash matches the name as written and wins over the
    // path with a separator, so colour 1 shows.
    QTest::newRow("a name with a backslash, as written, wins")
        << QStringList{"pics/atlas.png", "pics\\atlas.png"} << arun << QByteArray("pics\\atlas.png")
        << 1;
    QTest::newRow("the name as written wins over another case")
        << QStringList{"ICON.png", "icon.png"} << arun << QByteArray("icon.png") << 1;
    // Two files match only when letter case is ignored; since neither is picked, the picture fails
    // with Error 500.
    QTest::newRow("two names in another case: none is guessed")
        << QStringList{"ICON.png", "Icon.png"} << arun << QByteArray("icon.png") << -1;
    QTest::newRow("missing in any case")
        << QStringList{"icon.png"} << arun << QByteArray("pics\\icon.png") << -1;
    QTest::newRow("ARUN.TXT") << QStringList{"icon.png"} << QStringList{"ARUN.TXT"}
                              << QByteArray("icon.png") << 0;
    QTest::newRow("Arun.txt") << QStringList{"icon.png"} << QStringList{"Arun.txt"}
                              << QByteArray("icon.png") << 0;
    // Two menu files that match only when letter case is ignored leave no menu to open, which
    // gives Error 300.
    QTest::newRow("ARUN.TXT and Arun.txt")
        << QStringList{"icon.png"} << QStringList{"ARUN.TXT", "Arun.txt"} << QByteArray("icon.png")
        << -2;
}

void TestLoader::writtenOnWindows() {
    QFETCH(QStringList, pictures);
    QFETCH(QStringList, menuFiles);
    QFETCH(QByteArray, picture);
    QFETCH(int, shown);

    MenuFolder folder;
    folder.picture("default.png", kDefaultColour);
    // Gives the green channel 40, 140, 240 for i = 0, 1, 2, so each picture created in a row has a
    // colour of its own.
    const auto colour = [](qsizetype i) { return QColor(200, 40 + 100 * int(i), 40); };
    for (qsizetype i = 0; i < pictures.size(); ++i) {
        // Creates the parent directory of nested picture paths such as "Pics/Atlas.PNG".
        QVERIFY(QDir().mkpath(QFileInfo(folder.path(pictures[i])).path()));
        folder.picture(pictures[i], colour(i), {64, 48}, "PNG");
    }
    for (const QString& name : menuFiles)
        folder.file(name, "DEFAULT.PNG\r\nA\r\n" + picture + "\r\n.\\setup.exe\r\nAbout A\r\n");
    ReportRecorder recorder;

    Form1 form;
    Form_Load(form);

    if (shown == -2) {
        QCOMPARE(recorder.reports, QStringList{"Error 300 / File Open Error"});
        return;
    }
    QCOMPARE(shownColour(form.Image2), kDefaultColour);
    // The picture field is stored as written, not as the path it resolved to.
    QCOMPARE(form.state.progpic[0], QString::fromUtf8(picture));
    if (shown == -1) {
        QCOMPARE(recorder.reports, QStringList{"Error 500 / File Open Error"});
        return;
    }
    QCOMPARE(recorder.reports, QStringList());
    QCOMPARE(int(form.state.numprogs), 1);
    QCOMPARE(shownColour(form.Image1->element(0)), colour(shown));
}

// Each row lists the menu files present and which one the loader is expected to read.
void TestLoader::systemMenuFileFirst_data() {
    QTest::addColumn<QStringList>("files"); // each holds one entry named after the file
    QTest::addColumn<QString>("read");      // the file whose entry is read; empty: Error 300

    QTest::newRow("arun.txt alone") << QStringList{"arun.txt"} << "arun.txt";
    QTest::newRow("the system's own first")
        << QStringList{"arun.txt", "arun-linux.txt"} << "arun-linux.txt";
    QTest::newRow("the system's own alone") << QStringList{"arun-linux.txt"} << "arun-linux.txt";
    QTest::newRow("the system's own in another letter case")
        << QStringList{"arun.txt", "ARUN-LINUX.TXT"} << "ARUN-LINUX.TXT";
    QTest::newRow("the other system's is not read")
        << QStringList{"arun.txt", "arun-windows.txt"} << "arun.txt";
    QTest::newRow("the other system's alone") << QStringList{"arun-windows.txt"} << "";
}

void TestLoader::systemMenuFileFirst() {
    QFETCH(QStringList, files);
    QFETCH(QString, read);
    MenuFolder folder;
    folder.picture("icon.png", kIconColour);
    for (const QString& name : files)
        folder.file(name, "\r\n" + name.toUtf8() + "\r\nicon.png\r\n./setup.sh\r\nAbout it\r\n");
    ReportRecorder recorder;

    Form1 form;
    Form_Load(form);

    if (read.isEmpty()) {
        QCOMPARE(recorder.reports, QStringList{"Error 300 / File Open Error"});
        return;
    }
    QCOMPARE(recorder.reports, QStringList());
    QCOMPARE(int(form.state.numprogs), 1);
    QCOMPARE(form.state.progname[0], read);
}

// QTEST_MAIN runs the tests under a full application object, which the forms and the modal message
// box need.
QTEST_MAIN(TestLoader)
#include "tst_loader.moc"
