#include "launch/install.h"

#include "forms/announcement.h"
#include "forms/messagebox.h"
#include "menu/entrywalk.h"
#include "programs/process.h"
#include "programs/watchedprocess.h"
#include "window/form1.h"

#include <QPointer>
#include <QTimer>

namespace {

// Said where the command line stands, as tavelin-check says it.
QString entryError(const MenuState& state, int selprog, const QString& what) {
    const auto slot = size_t(selprog);
    const MenuState::FilePlace at = state.progcmdAt[slot];
    return menu::placeIn(state.menufile, at.line, at.column) +
           QStringLiteral(": error: %1 %2")
               .arg(menu::entryLabel(selprog + 1, state.progname[slot]), what);
}

// The report of an installer that failed as soon as it started, with what it last said.
QString quickFailureDetails(const QString& entryLine, const programs::QuickFailure& failure) {
    QStringList lines{menu::visible(entryLine)};
    for (const QString& line : failure.errorLines.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        lines << QStringLiteral("  ") + menu::visible(line);
    return lines.join(QLatin1Char('\n'));
}

// What the desktop's opener's exit status means, as xdg-open documents it.
QString openerStatusMeaning(int status) {
    switch (status) {
    case 1:
        return QStringLiteral(" (its command line was wrong)");
    case 2:
        return QStringLiteral(" (it found no such file)");
    case 3:
        return QStringLiteral(" (no application to open it was found)");
    case 4:
        return QStringLiteral(" (opening it failed)");
    default:
        return {};
    }
}

void reportNotStarted(const QString& why) {
    forms::showErrorReport(QStringLiteral("Error 900"), QStringLiteral("Installer not found"), why);
}

QString cannotBeInstalled(const MenuState& state, int selprog, const QString& reason) {
    return menu::visible(
        entryError(state, selprog, QStringLiteral("cannot be installed: %1").arg(reason)));
}

void reportQuickFailure(Form1* form, int selprog, const programs::QuickFailure& failure) {
    form->unsetCursor();
    if (!failure.notStarted.isEmpty()) {
        reportNotStarted(cannotBeInstalled(form->state, selprog, failure.notStarted));
        return;
    }
    const QString how =
        failure.signal != 0
            ? QStringLiteral("was ended at once by signal %1 (%2)")
                  .arg(failure.signal)
                  .arg(failure.signalName)
            : QStringLiteral("stopped at once with exit status %1").arg(failure.status);
    QString line =
        failure.opener.isEmpty()
            ? entryError(form->state, selprog, QStringLiteral("has an installer that %1").arg(how))
            : entryError(
                  form->state, selprog,
                  QStringLiteral("cannot be opened: %1 %2%3")
                      .arg(failure.opener, how,
                           failure.signal != 0 ? QString() : openerStatusMeaning(failure.status)));
    if (!failure.noTerminal.isEmpty()) {
        line += QStringLiteral("; it needed a terminal window (%1), and no terminal emulator "
                               "was found")
                    .arg(failure.noTerminal);
    }
    if (!failure.errorLines.isEmpty())
        line += QStringLiteral("; the last it wrote to standard error:");
    forms::showErrorReport(QStringLiteral("Error 910"), QStringLiteral("Installer failed"),
                           quickFailureDetails(line, failure));
}

// Why INSTALL has nothing to start, said where the read of the menu file ended, as
// tavelin-check says it: no entry is picked, or the one picked has no command line read whole.
QString notReadWhole(const MenuState& state, bool picked) {
    const QString at = menu::placeIn(state.menufile, state.readEnd.line, state.readEnd.column) +
                       QStringLiteral(": error: ");
    if (!state.readStopped) {
        // Only the layout's own icon can be picked in a menu without entries.
        return at + QStringLiteral("there is nothing to install: the menu file lists no programs");
    }
    if (state.readEnd.line == 0) {
        return at + QStringLiteral("there is nothing to install: the menu file cannot be opened "
                                   "(Error 300)");
    }
    if (!picked) {
        return at + QStringLiteral("there is nothing to install: no program is picked, and the "
                                   "menu stopped reading here (Error 500)");
    }
    const auto slot = size_t(state.selprog);
    return menu::visible(
        at + QStringLiteral("%1 cannot be installed: the menu stopped reading it here (Error 500)")
                 .arg(menu::entryLabel(state.selprog + 1, state.progname[slot])));
}

// Why INSTALL starts nothing, or an empty string when it starts the selected entry.
QString install(Form1& form) {
    const MenuState& state = form.state;
    if (!MenuState::isSlot(state.selprog))
        return QStringLiteral("no entry is selected");
    // After a read that stopped INSTALL shows before any pick; it starts nothing the user did
    // not pick.
    const bool picked = form.Image1->current() >= 0;
    // The entry that a read stopped in can still be picked, but only a command line read to its
    // end is started: cut short by a failed read, "./setup.sh --keep-data" would be "./setup.sh".
    if (!picked || !state.commandRead(state.selprog))
        return notReadWhole(state, picked);
    const auto slot = size_t(state.selprog);
    const int selprog = state.selprog;
    const files::Outcome<qint64> started = programs::startCommandLine(
        state.basepath + state.progcmd[slot],
        [form = QPointer<Form1>(&form), selprog](const programs::QuickFailure& failure) {
            if (form)
                reportQuickFailure(form, selprog, failure);
        });
    if (!started.ok())
        return cannotBeInstalled(state, selprog, started.reason());
    // The pointer is busy while the installer comes up, and a screen reader says what started.
    form.setCursor(Qt::BusyCursor);
    QTimer::singleShot(programs::kQuickExitMs, &form, [&form] { form.unsetCursor(); });
    const QString& name = state.progname[slot];
    forms::announce(&form, name.isEmpty()
                               ? QObject::tr("Installing program %1").arg(state.selprog + 1)
                               : QObject::tr("Installing %1").arg(name));
    return {};
}

} // namespace

void Command1_Click(Form1& form) {
    const QString why = install(form);
    if (!why.isEmpty())
        reportNotStarted(why);
}
