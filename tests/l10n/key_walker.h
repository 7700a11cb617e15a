#pragma once
// Every key of the text catalogue the program uses, gathered in one place so
// that the catalogue checks can walk them.
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

struct UsedKeys {
    // Keys written out in the sources as arguments of a t(...) call: each must
    // have an English text.
    QSet<QString> called;
    // Keys the program builds at run time ("req_type_<n>", "role_<word>",
    // "err_<word>", "unit_<code>", "sup_<type>", "<link>_lead", "qr_tip_<n>",
    // the guest-page button and action names), each family taken from the
    // table the program builds it from: each must have an English text.
    QSet<QString> built;
    // Every other key-shaped text in the sources (tables of keys, keys a state
    // hands to its screen, keys passed to helpers): an English key named only
    // here is still in use.
    QSet<QString> mentioned;
    // Where a called or mentioned key first appears ("app/ui/x.cpp:12").
    QHash<QString, QString> where;

    // The keys English must hold, and whether an English key is in use.
    QSet<QString> required() const { return called + built; }
    bool uses(const QString& key) const { return called.contains(key) || built.contains(key) || mentioned.contains(key); }
};

// Walks the C++ sources under "<sourceDir>/app" (comments left out) and the
// program's own tables.
UsedKeys walkUsedKeys(const QString& sourceDir);

// The keys built at run time alone (UsedKeys::built).
QSet<QString> builtKeys();
