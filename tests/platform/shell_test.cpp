// The desktop around the program: files that start programs, the desktop's
// program for a file and the commands that open it.

#include "platform/shell.h"
#include "support/standinprogram.h"
#include "support/widgetsenvironment.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <sys/stat.h>

#include <fstream>

namespace {

// The initialiser runs before main, which registers the environment in time for the test run.
// GoogleTest takes ownership of the object, and the variable exists only to have the call made.
[[maybe_unused]] testing::Environment* const widgets =
    testing::AddGlobalTestEnvironment(new WidgetsEnvironment);

using Words = std::vector<std::string>;

TEST(Shell, ProgramsAndLaunchersAreRecognisedByName) {
    // None of these files is created here, so the extension alone must decide, in upper, lower or
    // mixed case.
    for (const char* name : {"setup.exe", "RUN.BAT", "x.Cmd", "y.com", "install.sh", "app.desktop",
                             "tool.py", "archive.jar", "game.AppImage", "/tmp/missing/start.sh"})
        EXPECT_TRUE(Shell::startsProgram(name)) << name;
    // Near misses: "letter.docx" and "batch.odt" only resemble the names above, and "sh" is a
    // whole name without a dot, not an extension.
    for (const char* name :
         {"letter.odt", "invoice.doc", "notes.txt", "scan.pdf", "letter.docx", "batch.odt", "sh"})
        EXPECT_FALSE(Shell::startsProgram(name)) << name;
}

TEST(Shell, ProgramsAreRecognisedByPermissionAndContent) {
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    // The extension is that of a document, so only the permission can make this file count as a
    // program.
    const std::string executable = folder + "/letter.odt";
    const std::string script = folder + "/start";
    const std::string document = folder + "/notes.txt";
    std::ofstream(executable) << "x";
    std::ofstream(script) << "#!/bin/sh\necho hello\n";
    std::ofstream(document) << "plain text\n";
    ::chmod(executable.c_str(), 0644 | S_IXOTH);
    // Mode 0644 with S_IXOTH is 0645: neither the owner nor the group may execute the file. A
    // check of the owner's bit alone would miss it.
    EXPECT_TRUE(Shell::startsProgram(executable)) << "any execute bit";
    EXPECT_TRUE(Shell::startsProgram(script)) << "a shell script without extension";
    EXPECT_FALSE(Shell::startsProgram(document));
    // Folders normally carry execute bits too, where they mean permission to enter, so the
    // permission test must not be applied to them.
    EXPECT_FALSE(Shell::startsProgram(folder)) << "a folder opens, it does not run";
}

TEST(Shell, ExecLinesAreSplitByTheDesktopsQuotingRules) {
    struct Case {
        const char* exec;
        Words words;
    };
    // Runs of blanks separate words and give no empty ones, while a quoted "" is kept as an empty
    // word. Inside quotes blanks belong to the word and a backslash protects the next character,
    // so "a \"b\" \$c" becomes the single word a "b" $c.
    const Case cases[] = {
        {"libreoffice --writer %U", {"libreoffice", "--writer", "%U"}},
        {"  gedit   %F ", {"gedit", "%F"}},
        {R"("/opt/my editor/bin/edit" --title "a \"b\" \$c" %f)",
         {"/opt/my editor/bin/edit", "--title", "a \"b\" $c", "%f"}},
        {R"(prog "" x)", {"prog", "", "x"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Shell::splitExec(c.exec), c.words) << c.exec;
}

TEST(Shell, TheCommandPlacesTheFileAtItsFieldCode) {
    const std::string file = "/home/u/My Letters/brief ü.odt";
    // The same file as a URL: each blank becomes %20 and the two UTF-8 bytes of ü become %C3%BC.
    const std::string url = "file:///home/u/My%20Letters/brief%20%C3%BC.odt";
    struct Case {
        Words exec;
        Words command;
    };
    // %f and %F take the path and %U the URL. %i and %c vanish without leaving an empty word, %%
    // becomes a single %, and a command without a field code gets the path appended at its end.
    const Case cases[] = {
        {{"edit", "%f"}, {"edit", file}},
        {{"edit", "--new", "%U"}, {"edit", "--new", url}},
        {{"edit", "%i", "%c", "--ratio=50%%", "%F"}, {"edit", "--ratio=50%", file}},
        {{"edit"}, {"edit", file}},
    };
    for (const Case& c : cases)
        EXPECT_EQ((Shell::Program{"x.desktop", c.exec}.command(file)), c.command);
}

TEST(Shell, TheOfficeEditsWithItsOwnProfileAndStartMacro) {
    const Shell::Program office{"libreoffice-writer.desktop", {"libreoffice", "--writer", "%U"}};
    const Shell::Program editor{"gedit.desktop", {"gedit", "%f"}};
    // The office is recognised by the program in the command and not by the desktop file, whose
    // name is empty in the next two cases. A full path and the lowriter name count as well.
    EXPECT_TRUE(office.office());
    EXPECT_TRUE((Shell::Program{"", {"/usr/lib/libreoffice/program/soffice", "%U"}}.office()));
    EXPECT_TRUE((Shell::Program{"", {"lowriter", "%U"}}.office()));
    EXPECT_FALSE(editor.office());

    // The profile words go straight after the program, followed by --norestore, the program's own
    // arguments, the file and last the macro.
    const Words profile{"-env:UserInstallation=file:///p/edit0", "-env:CONFIGURATION_LAYERS=x"};
    EXPECT_EQ(Shell::editCommand(office, "/d/a.odt", profile, "macro:///Velkora.Macros.DocPending"),
              (Words{"libreoffice", profile[0], profile[1], "--norestore", "--writer",
                     "file:///d/a.odt", "macro:///Velkora.Macros.DocPending"}));
    // An empty macro adds no word at all; an empty argument would reach the office as one more
    // thing to open.
    EXPECT_EQ(Shell::editCommand(office, "/d/a.odt", profile, ""),
              (Words{"libreoffice", profile[0], profile[1], "--norestore", "--writer",
                     "file:///d/a.odt"}));
    // Other editors get neither the profile nor the macro, as those words mean something to the
    // office only.
    EXPECT_EQ(Shell::editCommand(editor, "/d/a.txt", profile, "macro:///x"),
              (Words{"gedit", "/d/a.txt"}));
}

TEST(Shell, TheAssociatedProgramComesFromTheDesktopsDefaults) {
    StandinProgram standin({"text/plain", "inode/directory"});
    QTemporaryDir dir;
    const std::string notes = dir.path().toStdString() + "/notes.txt";
    std::ofstream(notes) << "x";

    // A folder is looked up like a file, under the type inode/directory.
    for (const std::string& path : {notes, dir.path().toStdString()}) {
        const std::optional<Shell::Program> program = Shell::associatedProgram(path);
        ASSERT_TRUE(program) << path;
        EXPECT_EQ(program->desktopFile, standin.desktopFile());
        // The words keep their field code here; command() puts the file in its place.
        EXPECT_EQ(program->exec, (Words{standin.script(), "%f"}));
    }
}

TEST(Shell, AFileTheDesktopHasNoProgramForHasNone) {
    StandinProgram standin({"text/plain"});
    // Both search paths lead to names ending in .none, so that programs installed on the machine
    // running the test cannot answer for the image.
    ScopedEnv dataDirs("XDG_DATA_DIRS", standin.desktopFile() + ".none");
    ScopedEnv configDirs("XDG_CONFIG_DIRS", standin.desktopFile() + ".none");
    QTemporaryDir dir;
    const std::string image = dir.path().toStdString() + "/scan.png";
    std::ofstream(image) << "x";
    EXPECT_FALSE(Shell::associatedProgram(image));
}

} // namespace
