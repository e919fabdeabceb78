/*
 * Tells programs from documents, finds the desktop entry associated with a document, and builds
 * and starts the command that opens it. The data goes from MIME type to desktop id (xdg-mime), to
 * the entry's Exec value, to its words, and at last to an argument list in which the path stands
 * where the field code stood. Viewing and editing share these steps up to the options they add for
 * the office suite. Viewers that outlast their watch share one static list of process ids, cleared
 * of ended ones at each later start. The opening functions do not call startsProgram; a caller
 * that must not start programs asks it first.
 */
#include "platform/shell.h"

#include "platform/paintedwait.h"

#include <QMimeDatabase>
#include <QProcess>
#include <QUrl>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

namespace fs = std::filesystem;

extern char** environ;

namespace Shell {
namespace {

std::string lowerCase(std::string text) {
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // bytes above 127 would be where char is signed.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Looks at the file name alone, so a dot in a folder's name does not count. "a.tar.GZ" gives "gz",
// ".profile" gives "profile", and a name without a dot, or ending in one, gives "".
std::string extensionOf(const std::string& path) {
    const std::string name = fs::path(path).filename().string();
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : lowerCase(name.substr(dot + 1));
}

// Programs, scripts and launchers by their names' extensions (the masks
// *.cmd, *.exe, *.com, *.bat among them).
const std::set<std::string>& programExtensions() {
    static const std::set<std::string> extensions = {
        "cmd",     "exe", "com", "bat",      "sh",  "bash", "csh", "ksh", "zsh", "fish",
        "desktop", "run", "bin", "appimage", "jar", "py",   "pyw", "pl",  "rb",  "php",
        "lua",     "tcl", "msi", "scr",      "pif", "vbs",  "vbe", "js",  "jse", "wsf",
        "wsh",     "ps1", "lnk", "hta",      "cpl", "reg",  "deb", "rpm", "so",  "command"};
    return extensions;
}

// The same by content, for files whose names do not tell.
bool programType(const QMimeType& type) {
    static const char* const programs[] = {"application/x-executable",
                                           "application/x-sharedlib",
                                           "application/x-pie-executable",
                                           "application/x-shellscript",
                                           "application/x-desktop",
                                           "application/x-ms-dos-executable",
                                           "application/x-msdownload",
                                           "application/vnd.microsoft.portable-executable",
                                           "application/x-msi",
                                           "application/x-java-archive",
                                           "application/x-perl",
                                           "text/x-python",
                                           "text/x-python3",
                                           "application/x-ruby",
                                           "application/x-csh",
                                           "application/x-appimage",
                                           "application/x-deb",
                                           "application/x-rpm",
                                           "application/x-ms-shortcut",
                                           "application/x-bat"};
    // inherits() also accepts descendants of a listed type, so a more specialised kind of script
    // or executable is caught without an entry of its own.
    for (const char* name : programs)
        if (type.inherits(QString::fromLatin1(name)))
            return true;
    return false;
}

// A variable that is set but empty counts as unset, as the XDG variables require.
std::string environment(const char* name, const std::string& fallback) {
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

// The user's own folder comes first and the system folders follow in their given order;
// desktopEntryPath takes the first match, so a user's entry overrides the system's.
std::vector<std::string> applicationFolders() {
    const std::string home = environment("HOME", "/tmp");
    std::vector<std::string> folders{environment("XDG_DATA_HOME", home + "/.local/share") +
                                     "/applications"};
    std::string dirs = environment("XDG_DATA_DIRS", "/usr/local/share:/usr/share");
    std::size_t start = 0;
    while (start <= dirs.size()) {
        // min() turns "not found" into the end of the string, so the last part needs no case of
        // its own. With "/a::/b" the colons at 2 and 3 give "/a" and an empty part, which is
        // skipped; the end at 6 gives "/b", and start = 7 ends the loop.
        const std::size_t colon = std::min(dirs.find(':', start), dirs.size());
        if (colon > start)
            folders.push_back(dirs.substr(start, colon - start) + "/applications");
        start = colon + 1;
    }
    return folders;
}

// The desktop entry of a desktop id; "kde-foo.desktop" may also live in kde/.
std::string desktopEntryPath(const std::string& id) {
    // One dash at a time becomes a slash: "a-b-c.desktop" is tried as itself, then as
    // "a/b-c.desktop", then as "a-b/c.desktop".
    std::vector<std::string> candidates{id};
    for (std::size_t dash = id.find('-'); dash != std::string::npos;
         dash = id.find('-', dash + 1)) {
        std::string nested = id;
        nested[dash] = '/';
        candidates.push_back(nested);
    }
    // Folders are the outer loop, so a nested entry in an earlier folder wins over a plain one in
    // a later folder.
    for (const std::string& folder : applicationFolders())
        for (const std::string& candidate : candidates) {
            const fs::path path = fs::path(folder) / candidate;
            // With an error code, a folder that is missing or cannot be read counts as no match
            // instead of throwing.
            std::error_code ec;
            if (fs::is_regular_file(path, ec))
                return path.string();
        }
    return {};
}

// The value of Exec in the [Desktop Entry] group, its string escapes resolved.
std::string execValue(const std::string& desktopFile) {
    std::ifstream in(desktopFile);
    std::string line;
    bool inEntry = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.front() == '[') {
            // Other groups, such as the desktop actions, may have Exec lines of their own, which
            // must not be taken for the main command.
            inEntry = line.rfind("[Desktop Entry]", 0) == 0;
            continue;
        }
        if (!inEntry || line.rfind("Exec", 0) != 0)
            continue;
        std::size_t i = 4;
        while (i < line.size() && line[i] == ' ')
            ++i;
        // Drops longer keys that merely begin with Exec: the next character after any blanks has
        // to be the equals sign.
        if (i >= line.size() || line[i] != '=')
            continue;
        std::string value;
        for (++i; i < line.size(); ++i) {
            if (line[i] == '\\' && i + 1 < line.size()) {
                const char next = line[++i];
                // The first of two rounds of unescaping; splitExec does the second, inside quotes.
                // Four backslashes in the file become two here and one in the finished word. An
                // unknown escape keeps its character and loses the backslash.
                value += next == 's' ? ' ' : next == 'n' ? '\n' : next == 't' ? '\t' : next;
            } else {
                value += line[i];
            }
        }
        const auto first = value.find_first_not_of(' ');
        return first == std::string::npos ? std::string() : value.substr(first);
    }
    return {};
}

std::string queryDefault(const QString& mimeType) {
    QProcess query;
    query.setProgram(QStringLiteral("xdg-mime"));
    query.setArguments({QStringLiteral("query"), QStringLiteral("default"), mimeType});
    query.setStandardInputFile(QProcess::nullDevice());
    query.start();
    // Blocks for up to 10 seconds. A query that cannot start, times out or crashes counts as no
    // association; the exit code is not looked at, since an empty answer says the same.
    if (!query.waitForFinished(10000) || query.exitStatus() != QProcess::NormalExit)
        return {};
    const QString answer = QString::fromUtf8(query.readAllStandardOutput()).trimmed();
    // Several ids may come back, separated by ';': the first is the default.
    return answer.section(QLatin1Char(';'), 0, 0).toStdString();
}

// How long a viewer's start is watched for a failure it reports at once
// (xdg-open ends with 3 where no program opens the file).
constexpr auto startWatch = std::chrono::milliseconds(1500);

// Viewers still running when their watch ended; reaped once they end.
std::vector<pid_t>& runningViewers() {
    static std::vector<pid_t> pids;
    return pids;
}

// waitpid gives 0 only while the child still runs. The pid (just reaped) and -1 (nothing to wait
// for) both drop the entry. WNOHANG keeps this from blocking on an open viewer.
void reapViewers() {
    std::vector<pid_t>& pids = runningViewers();
    pids.erase(std::remove_if(pids.begin(), pids.end(),
                              [](pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) != 0; }),
               pids.end());
}

// Starts command in a session of its own and watches it a moment: false
// when it cannot start, or ends within the watch with a failure. One still
// running afterwards lives on by itself, also after the program ends.
bool startWatched(const std::vector<std::string>& command) {
    // Ended viewers are collected here, at the next start; until then they remain as zombie
    // processes.
    reapViewers();
    if (command.empty())
        return false;
    // argv needs writable characters, hence the copy. Its strings must stay alive and unchanged
    // until the spawn, because argv points into them.
    std::vector<std::string> words = command;
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    // Detached from the program's standard streams, the viewer can neither read its input nor
    // write into its output.
    for (int fd : {0, 1, 2})
        posix_spawn_file_actions_addopen(&files, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A new session keeps a hangup or Ctrl+C in the program's terminal from reaching the viewer.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    // Searches PATH when the name has no slash, and returns the error number itself rather than
    // setting errno.
    const int started =
        ::posix_spawnp(&pid, argv.front(), &files, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attributes);
    if (started != 0)
        return false;
    // A plain wait: no event of the program is handled meanwhile, so that
    // the command that views goes on exactly as it would without the watch.
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + startWatch;
    while (::waitpid(pid, &status, WNOHANG) != pid) {
        if (std::chrono::steady_clock::now() >= deadline) {
            // Still running at the deadline counts as success; the pid is kept so that a later
            // start can reap it.
            runningViewers().push_back(pid);
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Ending early with 0 is success too, as when a launcher hands the file to an instance already
    // running. Death by a signal is a failure.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

// stat follows symbolic links, so the target's type and mode decide. A path that does not exist is
// still judged by its name.
bool startsProgram(const std::string& path) {
    struct stat st {};
    const bool exists = ::stat(path.c_str(), &st) == 0;
    // Must come before the permission test: on a folder the execute bits mean permission to enter
    // it.
    if (exists && S_ISDIR(st.st_mode))
        return false;
    if (exists && (st.st_mode & 0111) != 0)
        return true;
    if (programExtensions().count(extensionOf(path)) > 0)
        return true;
    return programType(QMimeDatabase().mimeTypeForFile(QString::fromStdString(path)));
}

// Judges by the first command word alone: a known launcher name, a name beginning with
// "libreoffice", or a path inside the suite's own folder.
bool Program::office() const {
    if (exec.empty())
        return false;
    const std::string name = fs::path(exec.front()).filename().string();
    static const std::set<std::string> officeNames = {
        "soffice", "libreoffice", "lowriter", "localc", "loimpress", "lodraw", "lomath", "loweb"};
    return officeNames.count(name) > 0 || name.rfind("libreoffice", 0) == 0 ||
           exec.front().rfind("/usr/lib/libreoffice/", 0) == 0;
}

// Field codes are recognised only as whole words. For "/tmp/a.pdf" the words viewer, --zoom=50%%,
// %i, %f become viewer, --zoom=50%, /tmp/a.pdf. An empty exec gives an empty command, which
// startWatched refuses.
std::vector<std::string> Program::command(const std::string& path) const {
    std::vector<std::string> words;
    bool placed = false;
    const std::string url = QUrl::fromLocalFile(QString::fromStdString(path))
                                .toString(QUrl::FullyEncoded)
                                .toStdString();
    for (const std::string& word : exec) {
        if (word == "%f" || word == "%F") {
            words.push_back(path);
            placed = true;
        } else if (word == "%u" || word == "%U") {
            words.push_back(url);
            placed = true;
        } else if (word.size() == 2 && word[0] == '%') {
            // %i, %c, %k and the deprecated codes stand for nothing here.
        } else {
            std::string expanded;
            for (std::size_t i = 0; i < word.size(); ++i) {
                if (word[i] == '%' && i + 1 < word.size() && word[i + 1] == '%')
                    ++i;
                expanded += word[i];
            }
            words.push_back(expanded);
        }
    }
    // An entry without a file or URL code still gets the document, as its last argument.
    if (!placed && !words.empty())
        words.push_back(path);
    return words;
}

std::optional<Program> associatedProgram(const std::string& path) {
    const QMimeType type = QMimeDatabase().mimeTypeForFile(QString::fromStdString(path));
    // The file's own type is asked first and its ancestors after it, so a specific association
    // wins and a source file, say, can fall back to the program for plain text.
    QStringList types{type.name()};
    types << type.allAncestors();
    for (const QString& candidate : types) {
        const std::string id = queryDefault(candidate);
        if (id.empty())
            continue;
        // An id whose entry is not found, or has no usable Exec, does not end the search; the next
        // ancestor type is tried.
        const std::string entry = desktopEntryPath(id);
        if (entry.empty())
            continue;
        Program program{entry, splitExec(execValue(entry))};
        if (!program.exec.empty())
            return program;
    }
    return std::nullopt;
}

std::vector<std::string> splitExec(const std::string& exec) {
    std::vector<std::string> words;
    std::string word;
    // Kept apart from word so that a quoted empty string still counts as a word of its own.
    bool inWord = false;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (c == '"') {
            inWord = true;
            // Quoted text joins whatever touches it: "a b"c is the single word a bc. The loop
            // stops on the closing quote, which the outer ++i steps over; an unclosed quote runs
            // to the end.
            for (++i; i < exec.size() && exec[i] != '"'; ++i) {
                // Inside quotes a backslash escapes only the double quote, backtick, dollar sign
                // and backslash; before anything else it is kept.
                if (exec[i] == '\\' && i + 1 < exec.size() &&
                    std::string("\"`$\\").find(exec[i + 1]) != std::string::npos)
                    ++i;
                word += exec[i];
            }
        } else if (c == ' ' || c == '\t') {
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words.push_back(word);
    return words;
}

std::vector<std::string> editCommand(const Program& program, const std::string& path,
                                     const std::vector<std::string>& officeArguments,
                                     const std::string& startMacroUrl) {
    std::vector<std::string> command = program.command(path);
    // Other programs get their plain command, without the office arguments or the macro. The empty
    // test also guards begin() + 1 below.
    if (!program.office() || command.empty())
        return command;
    std::vector<std::string> inserted = officeArguments;
    inserted.push_back("--norestore");
    // The options go between program and document, and the macro comes last: soffice,
    // officeArguments, --norestore, document, macro URL.
    command.insert(command.begin() + 1, inserted.begin(), inserted.end());
    if (!startMacroUrl.empty())
        command.push_back(startMacroUrl);
    return command;
}

bool openForViewing(const std::string& path,
                    const std::function<std::vector<std::string>()>& officeArguments) {
    if (const std::optional<Program> program = associatedProgram(path)) {
        std::vector<std::string> command = program->command(path);
        if (program->office()) {
            // officeArguments is called only once the program is known to be the office, so
            // whatever it prepares is not done for other viewers.
            std::vector<std::string> inserted =
                officeArguments ? officeArguments() : std::vector<std::string>();
            inserted.push_back("--view");
            inserted.push_back("--norestore");
            command.insert(command.begin() + 1, inserted.begin(), inserted.end());
        }
        return startWatched(command);
    }
    // Reached only when no associated program was found; one that was found but failed is not
    // tried again through xdg-open.
    return startWatched({"xdg-open", path});
}

// The state is tested first because waitForFinished returns false for a process that has already
// ended, and the wait would then never finish. Each turn waits 5 ms at most, and the leading ::
// picks the global function instead of this one.
void waitPainted(QProcess& process) {
    ::waitPainted(
        [&] { return process.state() == QProcess::NotRunning || process.waitForFinished(5); });
}

} // namespace Shell
