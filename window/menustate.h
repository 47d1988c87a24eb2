#pragma once

#include <QString>

#include <array>

// The window's shared state: the entries read from the menu file, how many a complete read
// produced, and the entry picked last. The handlers read and write it directly, one at a time.
struct MenuState {
    static constexpr int kSlots = 256;

    static constexpr bool isSlot(int index) { return index >= 0 && index < kSlots; }

    std::array<QString, kSlots> progname;
    std::array<QString, kSlots> progpic;
    std::array<QString, kSlots> progcmd;
    std::array<QString, kSlots> progdesc;
    // Where each command line stands in the menu file, so that a report can point at it; line 0
    // where none was read whole, since only a command line read whole is kept.
    struct FilePlace {
        int line = 0;
        int column = 0;
    };
    std::array<FilePlace, kSlots> progcmdAt;
    // Whether INSTALL can start the entry in this slot: its command line was read to its end,
    // also where the entry itself was cut short after it.
    bool commandRead(int slot) const {
        return isSlot(slot) && progcmdAt[static_cast<size_t>(slot)].line > 0;
    }
    // The menu file as it was read ("ARUN.TXT" on a disc made on Windows), and where the read
    // of its entries ended: at the error that stopped it (line 0 when the file could not be
    // opened), or at the end of the file. A report on an entry not read whole points there.
    QString menufile = QStringLiteral("arun.txt");
    FilePlace readEnd;
    bool readStopped = false;
    QString defpic;
    QString basepath;
    qint16 numprogs = 0;
    // How many icons, from the first, the loader set in their places in the strip: the entries
    // of a complete read, and after a read that stopped, the entries before it and the one it
    // stopped in once its icon was placed. The keys pick among these.
    qint16 numshown = 0;
    qint16 selprog = 0;
    qint16 loadcount = 0;
};
