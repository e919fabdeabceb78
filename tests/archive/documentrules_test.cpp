// The rules of the documents page without a window: file names and places,
// the work list an opened or detailed document goes to, what an edit does
// to its flags, and how its row is drawn.

#include "archive/documentrules.h"

#include <gtest/gtest.h>

using namespace DocumentRules;

TEST(DocumentRulesTest, FileNamesSplitAtTheirLastDot) {
    struct Case {
        const char* name;
        const char* base;
        const char* extension;
    };
    for (const Case& c : {Case{"letter.odt", "letter", ".odt"}, Case{"a.b.doc", "a.b", ".doc"},
                          Case{"readme", "readme", ""}, Case{".hidden", ".hidden", ""},
                          Case{"letter0.odt", "letter0", ".odt"}}) {
        std::string base, extension;
        splitFileName(c.name, base, extension);
        EXPECT_EQ(base, c.base) << c.name;
        EXPECT_EQ(extension, c.extension) << c.name;
    }
}

TEST(DocumentRulesTest, ADocumentLiesInItsPersonsFolderOrBelowSchedule) {
    // The place starts with a backslash and names no month; the month folder goes straight in
    // front of it.
    EXPECT_EQ(placedPath("12", "letter0.odt", false), "\\12\\letter0.odt");
    EXPECT_EQ(placedPath("12", "letter0.odt", true), "\\schedule\\12\\letter0.odt");
    // The last backslash and what follows it are cut off; a bare name has no folder and gives an
    // empty string, not the name itself.
    EXPECT_EQ(folderOf("2024-05\\schedule\\12\\a.odt"), "2024-05\\schedule\\12");
    EXPECT_EQ(folderOf("a.odt"), "");
}

TEST(DocumentRulesTest, TheFlagColumnOfOpenAndDetails) {
    struct Case {
        bool pendingSchedule, pendingReview;
        const char* reviewed;
        const char* planned;
        bool reviewFirst;
        const char* open;
        const char* details;
    };
    const char* S = "PENDING_SCHEDULE";
    const char* R = "PENDING_REVIEW";
    const char* date = "2024-05-17 09:30:00";
    // Each row holds the two flags, the two dates and the setting, then the columns expected for
    // Open and Details. A flag already set outranks both the review date and the setting, as the
    // sixth row shows: pending review, reviewed, setting off, still PENDING_REVIEW. A planned date
    // outranks even that flag, but only for Open.
    const Case cases[] = {
        // new documents: reviewed first when the setting asks
        {false, false, "", "", true, R, R},
        {false, false, "", "", false, S, S},
        // reviewed already: to schedule
        {false, false, date, "", true, S, S},
        // on a list already
        {true, false, "", "", true, S, S},
        {false, true, "", "", true, R, R},
        {false, true, date, "", false, R, R},
        // planned: Open schedules it, Details looks only at the flags
        {false, false, "", date, true, S, R},
        {false, true, "", date, true, S, R},
    };
    for (const Case& c : cases) {
        DocumentState doc;
        doc.pendingSchedule = c.pendingSchedule;
        doc.pendingReview = c.pendingReview;
        doc.reviewedDate = c.reviewed;
        doc.plannedDate = c.planned;
        SCOPED_TRACE(testing::Message()
                     << c.pendingSchedule << c.pendingReview << " reviewed '" << c.reviewed
                     << "' planned '" << c.planned << "' review " << c.reviewFirst);
        EXPECT_EQ(openFlagColumn(doc, c.reviewFirst), c.open);
        EXPECT_EQ(detailsFlagColumn(doc, c.reviewFirst), c.details);
    }
}

TEST(DocumentRulesTest, WhatOpeningAndEditingDoToScheduleAndSigned) {
    DocumentState none, review, planned;
    review.pendingReview = true;
    planned.plannedDate = "2024-05-17 09:30:00";
    // A pending review counts whatever the second argument is; a planned date counts only while
    // that argument is false.
    EXPECT_FALSE(openSchedule(none, false));
    EXPECT_TRUE(openSchedule(review, false));
    EXPECT_TRUE(openSchedule(review, true));
    EXPECT_TRUE(openSchedule(planned, false));
    EXPECT_FALSE(openSchedule(planned, true)) << "the pending window's planned documents";

    struct Case {
        bool modified, wasPending, pendingOpen;
        bool signedAfter, scheduleAfter; // from signed and schedule both true
    };
    // A change takes the signature in the first case, but not in the second, where the document
    // was pending and opened as pending. Without a change the signature stays, and schedule
    // survives only for a document that was pending: the third case drops it, the fourth keeps it.
    for (const Case& c :
         {Case{true, false, false, false, true}, Case{true, true, true, true, true},
          Case{false, false, false, true, false}, Case{false, true, false, true, true}}) {
        // afterEdit changes both values in place, so each case has to start from true again.
        bool isSigned = true;
        bool schedule = true;
        afterEdit(c.modified, c.wasPending, c.pendingOpen, isSigned, schedule);
        EXPECT_EQ(isSigned, c.signedAfter) << c.modified << c.wasPending << c.pendingOpen;
        EXPECT_EQ(schedule, c.scheduleAfter) << c.modified << c.wasPending << c.pendingOpen;
    }

    DocumentState ordered;
    ordered.orderedDate = "2024-05-17 09:30:00";
    // Both conditions are needed: an ordered date, and false as the second argument.
    EXPECT_TRUE(repurchaseOnSave(ordered, false));
    EXPECT_FALSE(repurchaseOnSave(ordered, true));
    EXPECT_FALSE(repurchaseOnSave(none, false));
}

TEST(DocumentRulesTest, RowsAreRedWhenChangedBeforeTheirReviewGreyWithoutFile) {
    struct Case {
        const char* pendingReview;
        const char* lastUpdate;
        const char* reviewed;
        const char* available;
        RowMark mark;
    };
    const char* early = "2024-05-01 08:00:00";
    const char* late = "2024-05-17 09:30:00";
    // Outdated needs pending review and a last update earlier than the review, and it wins over a
    // missing file, as the second case shows. An empty date on either side never makes a row
    // outdated, so the sixth case falls through to Missing.
    for (const Case& c :
         {Case{"1", early, late, "1", RowMark::Outdated},
          Case{"1", early, late, "0", RowMark::Outdated},
          Case{"0", early, late, "1", RowMark::None}, Case{"1", late, early, "1", RowMark::None},
          Case{"1", "", late, "1", RowMark::None}, Case{"1", early, "", "0", RowMark::Missing},
          Case{"0", late, early, "0", RowMark::Missing}}) {
        EXPECT_EQ(rowMark(c.pendingReview, c.lastUpdate, c.reviewed, c.available), c.mark)
            << c.pendingReview << " " << c.lastUpdate << " " << c.reviewed << " " << c.available;
    }
    EXPECT_TRUE(unsignedHighlight("0", true));
    EXPECT_FALSE(unsignedHighlight("1", true));
    EXPECT_FALSE(unsignedHighlight("0", false));
}
