/*
 * Tests TMarkerList, which keeps markers sorted by time with equal times in arrival order, gives
 * each a positive unique ID, finds partners through LinkID and cuts long texts. Each mutating call
 * returns the new index, or -1 for an invalid index. The fixture's OnChange handler logs the list
 * size at each notification, so the tests can check that a change notifies once, that invalid
 * calls stay silent and that BeginUpdate/EndUpdate batches notify only at their outermost end.
 */
#include "platform/markerlist.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace kadrin {
namespace {

TMarker Mk(int32_t Time, const char* Name, int32_t ID = 0, int32_t LinkID = 0) {
  TMarker m;
  m.Time = Time;
  m.Name = QString::fromLatin1(Name);
  m.ID = ID;
  m.LinkID = LinkID;
  return m;
}

std::vector<std::string> Names(const TMarkerList& L) {
  std::vector<std::string> out;
  for (int i = 0; i < L.Count(); ++i) out.push_back(L[i].Name.toStdString());
  return out;
}

// Counts notifications and remembers the list size each one saw.
class MarkerListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Recording Count at each call lets the tests check both how often and in what state the list
    // notified.
    list.OnChange = [this](TMarkerList* sender) {
      EXPECT_EQ(sender, &list);
      seen.push_back(sender->Count());
    };
  }
  void Fill(std::initializer_list<int32_t> times) {
    int n = 0;
    for (int32_t t : times) list.Add(Mk(t, QStringLiteral("m%1").arg(n++).toUtf8().constData()));
    // Fill names the markers m0, m1 and so on in the order given, then clears the log so its own
    // Adds are not counted.
    seen.clear();
  }
  TMarkerList list;
  std::vector<int> seen;
};

TEST_F(MarkerListTest, AddSortsByTimeAndPutsEqualTimesAfter) {
  // Add returns the new index and places a marker after all markers of equal time: c at 200 lands
  // at 2 behind b and a, and f lands at 5 behind a and c.
  EXPECT_EQ(list.Add(Mk(200, "a")), 0);
  EXPECT_EQ(list.Add(Mk(100, "b")), 0);
  EXPECT_EQ(list.Add(Mk(200, "c")), 2);
  EXPECT_EQ(list.Add(Mk(-50, "d")), 0);
  EXPECT_EQ(list.Add(Mk(100, "e")), 2);
  EXPECT_EQ(list.Add(Mk(200, "f")), 5);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"d", "b", "e", "a", "c", "f"}));
}

TEST_F(MarkerListTest, SetTimeResortsAndReturnsNewIndex) {
  Fill({100, 200, 200, 300});  // m0 m1 m2 m3
  // Moving onto a group of equal times places the marker after the group.
  EXPECT_EQ(list.SetTime(3, 200), 3);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"m0", "m1", "m2", "m3"}));
  // m0 leaves index 0 and joins the 200 group m1, m2, m3 behind it, so the other three shift down
  // and m0 ends at index 3.
  EXPECT_EQ(list.SetTime(0, 200), 3);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"m1", "m2", "m3", "m0"}));
  EXPECT_EQ(list.SetTime(2, 50), 0);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"m3", "m1", "m2", "m0"}));
  EXPECT_EQ(list[0].Time, 50);
  // An unchanged time keeps the marker where it is, even inside a group.
  EXPECT_EQ(list.SetTime(1, 200), 1);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"m3", "m1", "m2", "m0"}));
  EXPECT_EQ(seen.size(), 4u);

  EXPECT_EQ(list.SetTime(-1, 0), -1);
  EXPECT_EQ(list.SetTime(4, 0), -1);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"m3", "m1", "m2", "m0"}));
  EXPECT_EQ(seen.size(), 4u);
}

TEST_F(MarkerListTest, SetReplacesRecordAndKeepsIdentity) {
  Fill({100, 200, 300});
  const int32_t id0 = list[0].ID, id2 = list[2].ID;

  // Set treats ID 0 as keeping the marker's own ID, ignores an ID another marker holds and adopts
  // a free one. Its index follows the new time, here 250 between 200 and 300.
  TMarker r = Mk(250, "moved");  // no ID: the marker keeps its own
  EXPECT_EQ(list.Set(0, r), 1);
  EXPECT_EQ(list[1].Name, "moved");
  EXPECT_EQ(list[1].ID, id0);

  r.ID = id2;  // taken by another marker
  EXPECT_EQ(list.Set(1, r), 1);
  EXPECT_EQ(list[1].ID, id0);
  EXPECT_EQ(list[2].ID, id2);

  r.ID = 777;  // free: taken over
  EXPECT_EQ(list.Set(1, r), 1);
  EXPECT_EQ(list[1].ID, 777);
  EXPECT_EQ(list.IndexOfID(id0), -1);

  EXPECT_EQ(list.Set(3, r), -1);
  EXPECT_EQ(list.Count(), 3);
}

TEST_F(MarkerListTest, FirstIndexAfter) {
  // FirstIndexAfter gives the first index whose time is strictly greater than T, so 200 skips both
  // markers at 200. An empty list, and a T at or past the last marker, give Count.
  EXPECT_EQ(list.FirstIndexAfter(0), 0);
  EXPECT_EQ(list.FirstIndexAfter(INT32_MIN), 0);

  Fill({100, 200, 200, 300});
  const struct {
    int32_t t;
    int expected;
  } cases[] = {
      {INT32_MIN, 0}, {99, 0},  {100, 1}, {150, 1},       {199, 1},
      {200, 3},       {299, 3}, {300, 4}, {INT32_MAX, 4},
  };
  for (const auto& c : cases) EXPECT_EQ(list.FirstIndexAfter(c.t), c.expected) << "T=" << c.t;
}

TEST_F(MarkerListTest, IDsArePositiveAndUnique) {
  for (int i = 0; i < 200; ++i) list.Add(Mk(i % 7, "x"));
  std::set<int32_t> ids;
  for (int i = 0; i < list.Count(); ++i) {
    EXPECT_GT(list[i].ID, 0);
    ids.insert(list[i].ID);
  }
  EXPECT_EQ(ids.size(), 200u);
  const int32_t fresh = list.NewID();
  EXPECT_GT(fresh, 0);
  EXPECT_EQ(list.IndexOfID(fresh), -1);
}

TEST_F(MarkerListTest, AddKeepsFreeIDAndReplacesUsedOrInvalidOne) {
  // An ID carried in, as from a loaded file, is kept when free; a duplicate or non-positive one is
  // replaced, and the first holder keeps its ID.
  int i = list.Add(Mk(100, "loaded", 4242));
  EXPECT_EQ(list[i].ID, 4242);

  i = list.Add(Mk(50, "duplicate", 4242));
  EXPECT_GT(list[i].ID, 0);
  EXPECT_NE(list[i].ID, 4242);
  EXPECT_EQ(list[list.IndexOfID(4242)].Name, "loaded");

  i = list.Add(Mk(70, "negative", -5));
  EXPECT_GT(list[i].ID, 0);
}

TEST_F(MarkerListTest, PartnerFollowsLinkID) {
  // Partner looks up the marker whose ID equals the LinkID. A LinkID of 0, a negative one or one
  // no marker holds gives -1, as do indexes out of range.
  list.Add(Mk(500, "end", 11, 10));
  list.Add(Mk(100, "begin", 10, 11));
  list.Add(Mk(300, "none", 12, 0));
  list.Add(Mk(400, "negative", 13, -10));
  list.Add(Mk(450, "dangling", 14, 99));
  ASSERT_EQ(Names(list),
            (std::vector<std::string>{"begin", "none", "negative", "dangling", "end"}));

  EXPECT_EQ(list.Partner(0), 4);
  EXPECT_EQ(list.Partner(4), 0);
  EXPECT_EQ(list.Partner(1), -1);
  EXPECT_EQ(list.Partner(2), -1);
  EXPECT_EQ(list.Partner(3), -1);
  EXPECT_EQ(list.Partner(-1), -1);
  EXPECT_EQ(list.Partner(5), -1);

  // The partner index tracks re-sorting.
  list.SetTime(4, 0);
  EXPECT_EQ(list.Partner(1), 0);
}

TEST_F(MarkerListTest, EachChangeNotifiesOnce) {
  const struct {
    const char* what;
    std::function<void(TMarkerList&)> op;
    size_t notifications;
  } cases[] = {
      {"Add", [](TMarkerList& l) { l.Add(Mk(5, "n")); }, 1},
      {"Delete", [](TMarkerList& l) { l.Delete(1); }, 1},
      {"Set", [](TMarkerList& l) { l.Set(0, Mk(999, "s")); }, 1},
      {"SetTime", [](TMarkerList& l) { l.SetTime(0, 999); }, 1},
      {"Clear", [](TMarkerList& l) { l.Clear(); }, 1},
      {"Delete out of range", [](TMarkerList& l) { l.Delete(3); }, 0},
      {"Delete negative", [](TMarkerList& l) { l.Delete(-1); }, 0},
      {"Set out of range", [](TMarkerList& l) { l.Set(3, Mk(1, "s")); }, 0},
  };
  for (const auto& c : cases) {
    list.Clear();
    Fill({100, 200, 300});
    c.op(list);
    EXPECT_EQ(seen.size(), c.notifications) << c.what;
  }
  list.Clear();
  seen.clear();
  list.Clear();
  EXPECT_TRUE(seen.empty()) << "Clear of an empty list";
}

TEST_F(MarkerListTest, BatchNotifiesOnceAtOutermostEnd) {
  Fill({100, 200});
  // BeginUpdate calls nest and the changes inside are held back. The outermost EndUpdate sends one
  // notification: 2 markers, plus a, minus one, plus b gives 3.
  list.BeginUpdate();
  list.Add(Mk(150, "a"));
  list.Delete(0);
  list.SetTime(0, 10);
  list.BeginUpdate();
  list.Add(Mk(20, "b"));
  list.EndUpdate();
  EXPECT_TRUE(seen.empty());
  list.EndUpdate();
  EXPECT_EQ(seen, std::vector<int>{3});  // the handler sees the final list

  // A second batch starts clean.
  list.BeginUpdate();
  list.Delete(0);
  list.EndUpdate();
  EXPECT_EQ(seen, (std::vector<int>{3, 2}));

  // Unchanged lists stay quiet, also when the batch only touched invalid indexes.
  seen.clear();
  list.BeginUpdate();
  list.BeginUpdate();
  list.EndUpdate();
  list.Delete(7);
  list.EndUpdate();
  EXPECT_TRUE(seen.empty());

  // A stray EndUpdate does not open a batch.
  list.EndUpdate();
  list.Delete(0);
  EXPECT_EQ(seen, std::vector<int>{1});
}

// Name and Comment are cut to kMarkerNameMax and kMarkerCommentMax UTF-16 units, both on Add and
// on Set.
TEST_F(MarkerListTest, LongNameAndCommentAreCut) {
  TMarker m = Mk(0, "");
  m.Name = QString(100, QChar('n'));
  m.Comment = QString(300, QChar('c'));
  int i = list.Add(m);
  EXPECT_EQ(list[i].Name, QString(kMarkerNameMax, QChar('n')));
  EXPECT_EQ(list[i].Comment, QString(kMarkerCommentMax, QChar('c')));

  // Exact maximum stays whole; a surrogate pair across the limit is dropped whole.
  m.Name = QString(kMarkerNameMax, QChar('x'));
  m.Comment = QString(kMarkerCommentMax - 1, QChar('c')) + QString::fromUtf8("\xF0\x9F\x8E\xB5");
  i = list.Set(i, m);
  EXPECT_EQ(list[i].Name, m.Name);
  // The four-byte character needs two units but only one is left, so it is dropped whole and the
  // comment keeps one unit less than the maximum.
  EXPECT_EQ(list[i].Comment, QString(kMarkerCommentMax - 1, QChar('c')));
}

}  // namespace
}  // namespace kadrin
