/*
 * Checks the fixed table of component versions in three forms: the rows themselves, the reply sent
 * to a client and the list shown in a window. GetVersions fills the table, and the other two are
 * compared with it or with its known first and last rows. Adding, removing or moving a row means
 * changing the count and the indices used here.
 */
#include "objectserver/server/haldVersions.h"
#include "objectserver/shared/haldUtil.h"
#include "objectserver/shared/pirnUtil.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

using namespace Vantor4;
using BaseRuntime::CotcIFF;

TEST(VersionTable, RowsAreFixedAndWellFormed)
{
    ThaldVersions versions{{"x", "y", "z", "w"}};
    GetVersions(versions); // replaces, never appends
    ASSERT_EQ(versions.size(), 34u);
    // Three numbers separated by dots, with an optional build number, as in "5.3.3-10".
    const std::regex versionForm(R"(\d+\.\d+\.\d+(-\d+)?)");
    for (std::size_t i = 0; i < versions.size(); ++i) {
        EXPECT_EQ(versions[i].Organisation, "OQTS");
        EXPECT_TRUE(std::regex_match(versions[i].Version, versionForm)) << versions[i].Version;
        // Rows 13 to 24 have facility names padded with a blank to four characters; the blank must
        // survive in the reply as well.
        if (i >= 13 && i <= 24) {
            EXPECT_EQ(versions[i].Facility.size(), 4u);
            EXPECT_EQ(versions[i].Facility.back(), ' ');
        }
    }
    EXPECT_EQ(versions[4].UnitName, "tcHalvernDaemon");
    EXPECT_EQ(versions[4].Version, "5.3.3-10");
    EXPECT_EQ(versions[25].Facility, "Gearcrate");
}

TEST(VersionTable, ReplyCarriesOneChunkPerRowInOrder)
{
    // The reply as it arrives at a client: parsed back from its bytes.
    auto reply = CotcIFF::CreateInstance();
    // Going through the bytes checks the encoding too, not just the chunk objects built in memory.
    reply->AssignAnsiString(pirnUtil::ChunkBytes(haldVersions::VersionReply().get()));
    EXPECT_EQ(reply->GetHeader(), "CAT VER ");
    std::vector<std::vector<std::string>> rows;
    while (!reply->GetEOT()) {
        auto row = reply->GetNextChunk();
        EXPECT_EQ(row->GetHeader(), "VER ");
        std::vector<std::string> texts;
        // The four length-prefixed texts are organisation, facility, unit name and version, in
        // that order.
        for (int i = 0; i < 4; ++i) texts.push_back(row->GetNextLPString());
        // Nothing may follow the fourth text in a row.
        EXPECT_TRUE(row->GetEOT());
        rows.push_back(texts);
    }
    ASSERT_EQ(rows.size(), 34u);
    EXPECT_EQ(rows.front(), (std::vector<std::string>{"OQTS", "PIRN", "pirnUtil", "5.3.11"}));
    EXPECT_EQ(rows.back(), (std::vector<std::string>{"OQTS", "Gearcrate", "tcXML", "1.3.5-1"}));
    for (std::size_t i = 13; i <= 24; ++i) {
        EXPECT_EQ(rows[i][1].size(), 4u);
        EXPECT_EQ(rows[i][1].back(), ' ');
    }
}

TEST(VersionList, ShowingTwiceListsEachRowOnce)
{
    ThaldVersionList window;
    EXPECT_EQ(ThaldVersionList::Columns(), (std::vector<std::string>{"Facility", "Identifier", "Version"}));
    window.FormShow();
    // Showing the window again must rebuild the list and not add to it, so the item count stays
    // equal to the number of rows.
    window.FormShow();
    ThaldVersions versions;
    GetVersions(versions);
    ASSERT_EQ(window.Items().size(), versions.size());
    for (std::size_t i = 0; i < versions.size(); ++i) {
        EXPECT_EQ(window.Items()[i].Caption, versions[i].Facility);
        // The facility is the caption, so the sub-items hold just the other two columns; the
        // organisation is not shown.
        EXPECT_EQ(window.Items()[i].SubItems, (std::vector<std::string>{versions[i].UnitName, versions[i].Version}));
    }
}
