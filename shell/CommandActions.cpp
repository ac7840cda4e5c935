/*
 * Turns command table entries into QActions and adds key sequences to them. The command's id goes
 * into the action's data, so a handler can tell the actions apart by it.
 */
#include "CommandActions.h"

#include <QAction>
#include <QIcon>

QAction* MakeCommandAction(const CommandInfo& c, QObject* parent) {
    auto* action = new QAction(parent);
    action->setText(QString::fromLatin1(c.menuText  ? c.menuText
                                        : c.toolTip ? c.toolTip
                                                    : c.prompt));
    action->setStatusTip(QString::fromLatin1(c.prompt));
    if (c.toolTip)
        action->setToolTip(QString::fromLatin1(c.toolTip));
    if (c.icon)
        action->setIcon(QIcon(QString::fromLatin1(c.icon)));
    action->setCheckable(c.bCheckable);
    action->setData(int(c.id));
    return action;
}

void AddShortcuts(QAction* action, const char* keys) {
    QList<QKeySequence> all = action->shortcuts();
    // Existing shortcuts are kept and the new ones appended; empty parts such as a trailing ';'
    // are dropped, so "Ctrl+O;;F3" gives two sequences.
    for (const QString& key : QString::fromLatin1(keys).split(QLatin1Char(';'), Qt::SkipEmptyParts))
        all << QKeySequence(key, QKeySequence::PortableText);
    action->setShortcuts(all);
}
