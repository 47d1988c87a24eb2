#pragma once

// The text of a menu file, as the tests write it: the default picture, then each entry one
// field a line, with the CR LF line ends of the menus that Windows tools write.

#include <QByteArray>
#include <QList>

struct MenuEntryText {
    QByteArray name;
    QByteArray picture;
    QByteArray command;
    QByteArray description;
};

inline QByteArray entryText(const MenuEntryText& entry) {
    return entry.name + "\r\n" + entry.picture + "\r\n" + entry.command + "\r\n" +
           entry.description + "\r\n";
}

inline QByteArray menuText(const QByteArray& defaultPicture, const QList<MenuEntryText>& entries) {
    QByteArray text = defaultPicture + "\r\n";
    for (const MenuEntryText& entry : entries)
        text += entryText(entry);
    return text;
}
