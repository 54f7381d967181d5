#include "platform/rtl/Lists.h"

#include "platform/rtl/Streams.h"
#include "platform/testsupport/Raises.h"
#include "platform/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace Rtl;

namespace {

using TnTest::MessageOf;

// Records what the list reports about its items.
class TLoggingList : public TList {
    TN_CLASS(TLoggingList, TList)
public:
    std::string Log;

protected:
    void Notify(void* ptr, TListNotification action) override {
        static const char* names[] = {"added", "extracted", "deleted"};
        Log += std::string(static_cast<const char*>(ptr)) + " " + names[action] + ";";
    }
};

int g_freed = 0;
class TCounted : public TObject {
    TN_CLASS(TCounted, TObject)
public:
    ~TCounted() override { ++g_freed; }
};

std::vector<std::string> Items(const TStrings& s) {
    std::vector<std::string> v;
    for (int i = 0; i < s.Count(); ++i) v.push_back(s.Get(i));
    return v;
}

using V = std::vector<std::string>;

} // namespace

// ---- TList

TEST(TList, AddInsertDeleteAndNotifications) {
    char a[] = "a", b[] = "b", c[] = "c";
    TLoggingList l;
    EXPECT_EQ(l.Add(a), 0);
    EXPECT_EQ(l.Add(c), 1);
    l.Insert(1, b);
    l.Add(nullptr); // nulls are not reported
    ASSERT_EQ(l.Count(), 4);
    EXPECT_EQ(l.Items(1), b);
    EXPECT_EQ(l.First(), a);
    EXPECT_EQ(l.Last(), nullptr);
    EXPECT_EQ(l.Log, "a added;c added;b added;");
    l.Log.clear();
    EXPECT_EQ(l.Remove(c), 2);
    EXPECT_EQ(l.Remove(c), -1);
    EXPECT_EQ(l.Extract(a), a);
    EXPECT_EQ(l.Extract(a), nullptr);
    EXPECT_EQ(l.Log, "c deleted;a extracted;");
    l.Log.clear();
    l.SetItems(0, c);
    EXPECT_EQ(l.Log, "b deleted;c added;");
    l.Pack();
    EXPECT_EQ(l.Count(), 1);
    l.Log.clear();
    l.Clear();
    EXPECT_EQ(l.Log, "c deleted;");
    EXPECT_EQ(l.Capacity(), 0);
}

TEST(TList, IndexCountAndCapacityErrors) {
    TList l;
    int x = 0;
    EXPECT_EQ(MessageOf<EListError>([&] { l.Items(0); }), "List index out of bounds (0)");
    EXPECT_EQ(MessageOf<EListError>([&] { l.First(); }), "List index out of bounds (0)");
    EXPECT_EQ(MessageOf<EListError>([&] { l.Last(); }), "List index out of bounds (-1)");
    EXPECT_EQ(MessageOf<EListError>([&] { l.Insert(1, &x); }), "List index out of bounds (1)");
    l.Add(&x);
    EXPECT_EQ(MessageOf<EListError>([&] { l.Delete(1); }), "List index out of bounds (1)");
    EXPECT_EQ(MessageOf<EListError>([&] { l.Exchange(0, 3); }), "List index out of bounds (3)");
    EXPECT_EQ(MessageOf<EListError>([&] { l.Move(0, 1); }), "List index out of bounds (1)");
    EXPECT_EQ(MessageOf<EListError>([&] { l.SetCount(-1); }), "List count out of bounds (-1)");
    EXPECT_EQ(MessageOf<EListError>([&] { l.SetCapacity(0); }), "List capacity out of bounds (0)");
    EXPECT_EQ(MessageOf<EListError>([&] { l.SetCapacity(MaxListSize + 1); }),
              "List capacity out of bounds (134217728)");
    EXPECT_EQ(l.Count(), 1);
    EXPECT_EQ(l.Items(0), &x);
}

TEST(TList, GrowthSetCountMoveExchangeAndSort) {
    TList l;
    // Growth by 4 up to 8, by 16 up to 64, then by a quarter.
    std::vector<int> capacities;
    int values[200];
    for (int i = 0; i < 200; ++i) {
        values[i] = 200 - i;
        if (l.Count() == l.Capacity()) {
            l.Expand();
            capacities.push_back(l.Capacity());
        }
        l.Add(&values[i]);
    }
    EXPECT_EQ(capacities, (std::vector<int>{4, 8, 12, 28, 44, 60, 76, 95, 118, 147, 183, 228}));

    l.Sort([](void* a, void* b) { return *static_cast<int*>(a) - *static_cast<int*>(b); });
    for (int i = 0; i < 200; ++i) EXPECT_EQ(*static_cast<int*>(l.Items(i)), i + 1);

    l.Move(0, 2); // 2 3 1 ...
    EXPECT_EQ(*static_cast<int*>(l.Items(2)), 1);
    EXPECT_EQ(*static_cast<int*>(l.Items(0)), 2);
    l.Move(2, 0);
    EXPECT_EQ(*static_cast<int*>(l.Items(0)), 1);
    l.Exchange(0, 199);
    EXPECT_EQ(*static_cast<int*>(l.Items(0)), 200);

    l.SetCount(202);
    EXPECT_EQ(l.Items(201), nullptr);
    l.SetCount(3);
    EXPECT_EQ(l.Count(), 3);
}

// ---- TStringList basics

TEST(TStringList, AddInsertObjectsAndIndexErrors) {
    TStringList l;
    TCounted o;
    EXPECT_EQ(l.Add("one"), 0);
    EXPECT_EQ(l.AddObject("two", &o), 1);
    l.Insert(0, "zero");
    EXPECT_EQ(Items(l), (V{"zero", "one", "two"}));
    EXPECT_EQ(l.Objects(2), &o);
    EXPECT_EQ(l.IndexOfObject(&o), 2);
    EXPECT_EQ(l.IndexOf("ONE"), 1); // case-insensitive by default
    EXPECT_EQ(l.IndexOf("three"), -1);
    l.SetStrings(1, "uno");
    EXPECT_EQ(l.Strings(1), "uno");
    l.Exchange(0, 2);
    EXPECT_EQ(Items(l), (V{"two", "uno", "zero"}));
    EXPECT_EQ(l.Objects(0), &o);
    l.Move(0, 2);
    EXPECT_EQ(Items(l), (V{"uno", "zero", "two"}));
    EXPECT_EQ(l.Objects(2), &o);
    l.Delete(0);
    EXPECT_EQ(Items(l), (V{"zero", "two"}));

    EXPECT_EQ(MessageOf<EStringListError>([&] { l.Get(2); }), "List index out of bounds (2)");
    EXPECT_EQ(MessageOf<EStringListError>([&] { l.Objects(-1); }), "List index out of bounds (-1)");
    EXPECT_EQ(MessageOf<EStringListError>([&] { l.Insert(3, "x"); }), "List index out of bounds (3)");
    EXPECT_EQ(MessageOf<EStringListError>([&] { l.Delete(5); }), "List index out of bounds (5)");
    EXPECT_EQ(MessageOf<EStringListError>([&] { l.Move(0, 2); }), "List index out of bounds (2)");
    EXPECT_EQ(Items(l), (V{"zero", "two"})); // a failed Move loses nothing
}

TEST(TStringList, SortedListsKeepOrderAndApplyTheDuplicatesRule) {
    TStringList l;
    l.SetSorted(true);
    for (const char* s : {"pear", "Apple", "fig", "apple"}) l.Add(s);
    EXPECT_EQ(Items(l), (V{"Apple", "fig", "pear"})); // dupIgnore, case-insensitive
    EXPECT_EQ(l.Add("APPLE"), 0);
    int index = -1;
    EXPECT_TRUE(l.Find("FIG", index));
    EXPECT_EQ(index, 1);
    EXPECT_FALSE(l.Find("grape", index));
    EXPECT_EQ(index, 2);
    EXPECT_EQ(l.IndexOf("Pear"), 2);

    l.SetDuplicates(dupError);
    EXPECT_EQ(MessageOf<EStringListError>([&] { l.Add("fig"); }), "String list does not allow duplicates");
    EXPECT_EQ(l.Count(), 3);

    l.SetDuplicates(dupAccept);
    l.Add("fig");
    l.Add("fig");
    EXPECT_EQ(Items(l), (V{"Apple", "fig", "fig", "fig", "pear"}));
    EXPECT_TRUE(l.Find("fig", index));
    EXPECT_EQ(index, 1); // the first of several equal items

    for (auto op : std::initializer_list<std::function<void()>>{[&] { l.Insert(0, "a"); },
                                                                [&] { l.Exchange(0, 1); },
                                                                [&] { l.Move(0, 1); },
                                                                [&] { l.SetStrings(0, "b"); }})
        EXPECT_EQ(MessageOf<EStringListError>(op), "Operation not allowed on sorted list");
    EXPECT_EQ(l.Count(), 5);
}

TEST(TStringList, CaseSensitivityChangesComparisonAndOrder) {
    TStringList l;
    l.SetCaseSensitive(true);
    l.SetSorted(true);
    for (const char* s : {"b", "B", "a", "A"}) l.Add(s);
    EXPECT_EQ(Items(l), (V{"A", "B", "a", "b"}));
    EXPECT_EQ(l.IndexOf("a"), 2);
    l.SetCaseSensitive(false);
    EXPECT_EQ(CompareText(l.Get(0), "a"), 0);
    EXPECT_EQ(CompareText(l.Get(2), "b"), 0);
    int index;
    EXPECT_TRUE(l.Find("B", index));
}

TEST(TStringList, SortAndCustomSort) {
    TStringList l;
    for (const char* s : {"10", "9", "100", "1"}) l.Add(s);
    l.Sort();
    EXPECT_EQ(Items(l), (V{"1", "10", "100", "9"}));
    l.CustomSort([](TStringList* list, int i, int j) {
        return std::stoi(list->Get(i)) - std::stoi(list->Get(j));
    });
    EXPECT_EQ(Items(l), (V{"1", "9", "10", "100"}));
    // Many items, some equal: the result is ordered.
    TStringList big;
    for (int i = 0; i < 500; ++i) big.Add(std::to_string((i * 7919) % 101));
    big.Sort();
    for (int i = 1; i < big.Count(); ++i) EXPECT_LE(CompareText(big.Get(i - 1), big.Get(i)), 0);
}

TEST(TStringList, ChangeEventsFireOncePerUpdateBracket) {
    TStringList l;
    std::string log;
    l.OnChanging = [&](TObject* sender) {
        EXPECT_EQ(sender, &l);
        log += "<";
    };
    l.OnChange = [&](TObject*) { log += ">"; };
    l.Add("a");
    l.Delete(0);
    EXPECT_EQ(log, "<><>");
    log.clear();
    l.BeginUpdate();
    l.Add("x");
    l.Add("y");
    l.BeginUpdate();
    l.Clear();
    l.EndUpdate();
    EXPECT_EQ(log, "<");
    l.EndUpdate();
    EXPECT_EQ(log, "<>");
    log.clear();
    l.EndUpdate(); // unbalanced: ignored
    l.Clear();     // empty: nothing changes
    EXPECT_EQ(log, "");
    l.SetText("1\r\n2\r\n3");
    EXPECT_EQ(log, "<>");
}

TEST(TStringList, OwnsObjectsFreesOnDeleteAndClearButNotOnMove) {
    g_freed = 0;
    {
        TStringList l(true);
        l.AddObject("a", New<TCounted>());
        l.AddObject("b", New<TCounted>());
        l.AddObject("c", New<TCounted>());
        l.Move(0, 2);
        EXPECT_EQ(g_freed, 0);
        l.Delete(0);
        EXPECT_EQ(g_freed, 1);
        l.Clear();
        EXPECT_EQ(g_freed, 3);
        l.AddObject("d", New<TCounted>());
    }
    EXPECT_EQ(g_freed, 4);
}

// ---- Text forms

TEST(TStrings, TextUsesCrLfAndAcceptsEveryLineEnd) {
    TStringList l;
    l.SetText("a\r\nb\nc\rd\n\re");
    EXPECT_EQ(Items(l), (V{"a", "b", "c", "d", "", "e"}));
    EXPECT_EQ(l.Text(), "a\r\nb\r\nc\r\nd\r\n\r\ne\r\n");
    l.SetText("x\r\n");
    EXPECT_EQ(Items(l), (V{"x"}));
    l.SetText("");
    EXPECT_EQ(l.Count(), 0);
    EXPECT_EQ(l.Text(), "");
    l.SetText("\r\n\r\n");
    EXPECT_EQ(Items(l), (V{"", ""}));
}

TEST(TStrings, CommaAndDelimitedTextQuoteAndSplitLikeThePlatform) {
    struct Case {
        V items;
        const char* text;
    };
    const Case cases[] = {
        {{"a", "b", "c"}, "a,b,c"},
        {{"a b", "c"}, "\"a b\",c"},
        {{"say \"hi\"", "x"}, "\"say \"\"hi\"\"\",x"},
        {{"a,b"}, "\"a,b\""},
        {{""}, "\"\""},
        {{"a", "", "b"}, "a,,b"},
        {{"tab\there"}, "\"tab\there\""},
        {{"\xC3\xA4pfel"}, "\xC3\xA4pfel"},
    };
    for (const Case& c : cases) {
        TStringList l;
        for (const auto& s : c.items) l.Add(s);
        EXPECT_EQ(l.CommaText(), c.text);
        TStringList back;
        back.SetCommaText(c.text);
        EXPECT_EQ(Items(back), c.items) << c.text;
    }

    struct Split {
        const char* text;
        V items;
    };
    const Split splits[] = {
        {"a b  c", {"a", "b", "c"}},
        {"  a , b ,", {"a", "b", ""}},
        {",a", {"", "a"}},
        {"\"open", {"open"}},
        {"\"ab\"cd", {"ab", "cd"}},
        {"", {}},
        {"   ", {}},
    };
    for (const Split& s : splits) {
        TStringList l;
        l.SetCommaText(s.text);
        EXPECT_EQ(Items(l), s.items) << s.text;
    }

    TStringList l;
    l.SetDelimiter(';');
    l.SetQuoteChar('\'');
    l.SetDelimitedText("x;'y;z';'it''s'");
    EXPECT_EQ(Items(l), (V{"x", "y;z", "it's"}));
    EXPECT_EQ(l.DelimitedText(), "x;'y;z';'it''s'");
    EXPECT_EQ(l.CommaText(), "x,y;z,it's");
    EXPECT_EQ(l.Delimiter(), ';'); // CommaText leaves the list's own settings alone
}

TEST(TStrings, NamesAndValues) {
    TStringList l;
    l.SetText("Host=server\r\nPort=3050\r\nplain\r\nEmpty=");
    EXPECT_EQ(l.Names(0), "Host");
    EXPECT_EQ(l.Names(2), "");
    EXPECT_EQ(l.Values("port"), "3050");
    EXPECT_EQ(l.Values("missing"), "");
    EXPECT_EQ(l.IndexOfName("EMPTY"), 3);
    EXPECT_EQ(l.ValueFromIndex(1), "3050");
    EXPECT_EQ(l.ValueFromIndex(2), "");
    l.SetValues("Port", "3051");
    EXPECT_EQ(l.Get(1), "Port=3051");
    l.SetValues("User", "sysdba");
    EXPECT_EQ(l.Get(4), "User=sysdba");
    l.SetValues("host", "");
    EXPECT_EQ(l.IndexOfName("Host"), -1);
    l.SetValueFromIndex(0, "1");
    EXPECT_EQ(l.Get(0), "Port=1");

    TStringList sorted;
    sorted.SetSorted(true);
    sorted.SetNameValueSeparator(':');
    sorted.SetValues("b", "2");
    sorted.SetValues("a", "1");
    sorted.SetValues("b", "3");
    EXPECT_EQ(Items(sorted), (V{"a:1", "b:3"}));
}

TEST(TStrings, AssignAddStringsAndEquals) {
    TStringList a, b;
    TCounted o;
    a.AddObject("x", &o);
    a.Add("y");
    b.Add("old");
    b.Assign(&a);
    EXPECT_EQ(Items(b), (V{"x", "y"}));
    EXPECT_EQ(b.Objects(0), &o);
    EXPECT_TRUE(a.Equals(&b));
    b.AddStrings(&a);
    EXPECT_EQ(b.Count(), 4);
    EXPECT_FALSE(a.Equals(&b));
    TStringList c;
    c.SetText("X\r\ny");
    EXPECT_FALSE(a.Equals(&c)); // exact comparison
    TPersistent p;
    EXPECT_THROW(b.Assign(&p), EConvertError);
}

TEST(TStrings, FilesAndStreams) {
    TnTest::TempFolder tmp;
    TStringList l;
    l.SetText("first\nsecond line\n\xC3\xBC");
    l.SaveToFile(tmp.File("l.txt"));
    std::ifstream in(tmp.File("l.txt"), std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    EXPECT_EQ(content.str(), "first\r\nsecond line\r\n\xC3\xBC\r\n");

    TStringList back;
    back.LoadFromFile(tmp.File("l.txt"));
    EXPECT_TRUE(back.Equals(&l));

    TStringStream s("\xEF\xBB\xBFwith bom\nline");
    back.LoadFromStream(&s);
    EXPECT_EQ(Items(back), (V{"with bom", "line"}));

    TStringStream partial("skip|a\r\nb");
    partial.SetPosition(5);
    back.LoadFromStream(&partial);
    EXPECT_EQ(Items(back), (V{"a", "b"}));

    EXPECT_THROW(back.LoadFromFile(tmp.File("missing.txt")), EFOpenError);
}
