#pragma once
// The replacement of the program's files after an update has been unpacked:
// a POSIX sh script, written by a pure function so that its text can be
// checked, and run detached once the program has quit. It
//   1. waits until the program's process has ended (at most 60 seconds; a
//      program still running after that is left alone and the update marked
//      failed, as files must not change under a running program);
//   2. builds the new installation beside the old one (a copy of the installed
//      files with the new ones copied over them), so a failed copy leaves the
//      installed program untouched;
//   3. swaps the two folders by renaming (and renames the old one back when
//      the second rename fails), then removes the old one;
//   4. writes the failure marker when anything failed, removes an old one
//      otherwise, starts the program again and removes the unpacked files.
// Every path is single-quoted for sh (a quote inside becomes '\''), so
// blanks, quotes, "$", "%" and backquotes in a path stay plain characters;
// tools are called by absolute path.
#include <QString>

namespace update_script {

inline constexpr const char* kScriptName = "update.sh";
inline constexpr const char* kMarkerName = "update_failed.txt";
inline constexpr const char* kUnpackFolder = "new";
// The program's file name in an update's files.
inline constexpr const char* kExecutableName = "tavio";
// The archive's name when the address offers no usable one.
inline constexpr const char* kFallbackArchiveName = "update.tar";

// Absolute paths of the tools the script runs.
struct Tools {
    QString sleep;
    QString cp;
    QString mv;
    QString rm;
    // The system's tools: /usr/bin/<name> when it exists, else /bin/<name>.
    static Tools system();
    static QString systemTool(const char* name);
};

struct Input {
    qint64 pid = 0;         // the program's process, to wait for
    QString source;         // the new files
    QString programFolder;  // the installed files, replaced as a whole
    QString marker;         // the failure marker
    QString program;        // the program, started again at the end
    QString unpacked;       // the unpacked archive, removed at the end
    Tools tools;
    int waitSeconds = 60;
};

// "'text'" with every "'" written as '\''.
QString shQuote(const QString& text);

// The script's text, or empty when an input cannot be used safely (a path
// that is not absolute, holds a NUL, or a program folder that is the root).
QString text(const Input& input);

// The staging and the old folders beside the program folder.
QString stagingFolder(const QString& programFolder);
QString oldFolder(const QString& programFolder);

// A plain file name for the archive from the last segment of its address:
// only letters, digits, ".", "_" and "-" (anything else becomes "_"), no
// leading dots, at most 100 characters; the fallback name when nothing
// usable is left or the name is one of the work folder's own files.
QString archiveFileName(const QString& address);

} // namespace update_script
