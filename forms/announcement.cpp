#include "forms/announcement.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

namespace forms {

namespace {

// An empty widget in a corner of its window whose only use is to be read: it takes no room, no
// input and no focus, and assistive tools see it as a notification named by what it says.
class Announcement : public QWidget {
    Q_OBJECT
public:
    explicit Announcement(QWidget* window)
        : QWidget(window) {
        setObjectName(QStringLiteral("Announcement"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(0, 0, 0, 0);
    }
};

class AnnouncementAccessible : public QAccessibleWidget {
public:
    explicit AnnouncementAccessible(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::Notification) {}
};

QAccessibleInterface* accessibleFor(const QString&, QObject* object) {
    if (auto* announcement = qobject_cast<Announcement*>(object))
        return new AnnouncementAccessible(announcement);
    return nullptr;
}

} // namespace

void announce(QWidget* window, const QString& text) {
    static const bool installed = [] {
        QAccessible::installFactory(accessibleFor);
        return true;
    }();
    Q_UNUSED(installed);
    auto* announcement = window->findChild<Announcement*>(QString(), Qt::FindDirectChildrenOnly);
    if (!announcement)
        announcement = new Announcement(window);
    announcement->hide();
    announcement->setAccessibleName(text);
    announcement->show();
}

} // namespace forms

#include "announcement.moc"
