// Adding a document whose row the database refuses, at the insert or only
// at the commit, on both engines: the user is told, no row stays, the copy
// made for it goes again (no file, no staged copy) and its name is free for
// the next add. A test program of its own: the refusals are triggers and
// checks added to the test database for this test only.

#include "archivetest.h"

#include "archive/documentspage.h"

#include <QDate>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

[[maybe_unused]] testing::Environment* const widgets =
    testing::AddGlobalTestEnvironment(new WidgetsEnvironment);

// Where the database refuses a new document: at its insert (a trigger) or
// at the commit (on PostgreSQL a deferred constraint trigger; on SQLite a
// deferred foreign key that each new document breaks, checked once the
// connection checks foreign keys).
enum class RefusedAt { insert, commit };

void refuseDocuments(Query& q, RefusedAt when) {
    if (q.dialect().isSQLite() && when == RefusedAt::commit) {
        q.execSQL("pragma foreign_keys=on");
        q.execSQL("create table refusals (id integer primary key)");
        q.execSQL("create table refused_docs (doc integer references refusals(id) "
                  "deferrable initially deferred)");
        q.execSQL("create trigger refused after insert on docs "
                  "begin insert into refused_docs values (1); end");
        return;
    }
    if (q.dialect().isSQLite()) {
        q.execSQL("create trigger refused before insert on docs "
                  "begin select raise(ABORT,'documents refused'); end");
        return;
    }
    q.execSQL("create function refused() returns trigger language plpgsql as $$ begin "
              "raise exception 'documents refused'; end $$");
    q.execSQL(when == RefusedAt::commit
                  ? "create constraint trigger refused after insert on docs deferrable initially "
                    "deferred for each row execute function refused()"
                  : "create trigger refused before insert on docs for each row execute function "
                    "refused()");
}

void acceptDocuments(Query& q) {
    q.execSQL(q.dialect().isSQLite() ? "drop trigger refused"
                                     : "drop trigger refused on docs; drop function refused()");
}

// Every file and folder below folder, hidden ones included.
std::vector<std::string> filesBelow(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec);
         it != fs::recursive_directory_iterator(); ++it)
        if (!it->is_directory())
            names.push_back(fs::relative(it->path(), folder).string());
    return names;
}

class DocumentCommitTest : public ArchiveTest {
protected:
    void SetUp() override {
        ArchiveTest::SetUp();
        if (IsSkipped())
            return;
        templateFile = letterTemplate();
        anna = addPerson("anna");
    }

    int addLetter() {
        return open(
            ArchivePage::Documents,
            [&] {
                archive->guarded(
                    [&] { archive->Documents->docsInsert(templateFile, anna, "letter.odt"); });
            },
            anna);
    }

    void refusedAddLeavesNothingAndTakesNoName(RefusedAt when) {
        refuseDocuments(q, when);
        db().commit();
        {
            // The error, then the question whether to end the program: No.
            DialogAnswerer answers({QMessageBox::Ok, QMessageBox::No});
            addLetter();
            ASSERT_FALSE(answers.seen.empty()) << "the user was not told";
            EXPECT_THAT(answers.seen.front().text,
                        testing::AnyOf(testing::HasSubstr("documents refused"),
                                       testing::HasSubstr("FOREIGN KEY")));
        }
        EXPECT_EQ(count("docs"), 0);
        EXPECT_THAT(filesBelow(config.documentsPath), testing::IsEmpty())
            << "the copy made for the refused row is left";

        acceptDocuments(q);
        db().commit();
        addLetter();
        EXPECT_EQ(count("docs"), 1);
        EXPECT_EQ(scalar("select DOC_NAME from docs where PERSONAL_ID=" + anna), "letter0.odt")
            << "the refused add took the name";
        const std::string month =
            QDate::currentDate().toString(QStringLiteral("yyyy-MM")).toStdString();
        EXPECT_THAT(filesBelow(config.documentsPath),
                    testing::ElementsAre(month + "/" + anna + "/letter0.odt"));
    }

    std::string templateFile;
    std::string anna;
};

TEST_P(DocumentCommitTest, AnInsertTheDatabaseRefusesLeavesNoCopyAndTakesNoName) {
    refusedAddLeavesNothingAndTakesNoName(RefusedAt::insert);
}

TEST_P(DocumentCommitTest, ACommitTheDatabaseRefusesLeavesNoCopyAndTakesNoName) {
    refusedAddLeavesNothingAndTakesNoName(RefusedAt::commit);
}

} // namespace

VELKORA_INSTANTIATE_ENGINES(DocumentCommitTest);
