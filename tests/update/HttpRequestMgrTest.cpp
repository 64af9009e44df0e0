// The scripts' download managers against a local nginx and the fault server.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "LocalServers.h"
#include "Pump.h"
#include "ScopedTransportDefaults.h"
#include "engine/runtime/World.h"
#include "lua/ScriptLoader.h"
#include "lua/State.h"
#include "transport/TransportSettings.h"
#include "update/HttpRequestDownload.h"
#include "update/HttpRequestMgr.h"

namespace quill::update {
namespace {

using test::PumpUntil;

// Byte i holds i * 13 % 256, so i = 20 gives 260 % 256 = 4. Because 13 is odd, each run of 256
// bytes contains every byte value once, zero and line ends included. The pattern repeats every 256
// bytes, so comparing lengths matters as well as comparing bytes.
std::string Pattern(std::size_t n) {
  std::string text(n, '\0');
  for (std::size_t i = 0; i < n; ++i) text[i] = static_cast<char>(i * 13 % 256);
  return text;
}

// Every callback of one manager, as "kind id detail" lines.
struct Calls {
  // Holds one line per finish or error, in order of arrival across all requests. The maps below
  // keep just the last value for an id, so a callback that fires twice shows up only here.
  std::vector<std::string> lines;
  std::map<std::int64_t, std::string> texts;
  std::map<std::int64_t, std::vector<std::uint8_t>> bytes;
  std::map<std::int64_t, int> errorCodes;
  std::map<std::int64_t, std::string> errorMessages;
  // Gets one entry per progress event even when no file is watched (the entry is then 0), so its
  // size also counts the events.
  std::vector<std::uintmax_t> fileSizesAtProgress;
  std::string watchedFile;

  // The lambdas capture this, so the object must stay where it is for as long as the manager can
  // still call back.
  void Attach(HttpDownloadRequests& m) {
    m.OnDownLoadTextFinish = [this](std::int64_t id, std::string text) {
      lines.push_back("text " + std::to_string(id));
      texts[id] = std::move(text);
    };
    m.OnDownLoadBytesFinish = [this](std::int64_t id, std::vector<std::uint8_t> b) {
      lines.push_back("bytes " + std::to_string(id));
      bytes[id] = std::move(b);
    };
    m.OnDownLoadFileFinish = [this](std::int64_t id) {
      lines.push_back("file " + std::to_string(id));
    };
    m.OnDownloadError = [this](std::int64_t id, std::string message, int code) {
      lines.push_back("error " + std::to_string(id));
      errorCodes[id] = code;
      errorMessages[id] = std::move(message);
    };
    // The error_code overload of file_size keeps a file that does not exist yet from throwing out
    // of the callback.
    m.OnDownloadProgress = [this](std::int64_t, float, float) {
      std::error_code ec;
      fileSizesAtProgress.push_back(
          watchedFile.empty() ? 0 : std::filesystem::file_size(watchedFile, ec));
    };
  }
  // True once a finish or an error was recorded for the id; progress adds no line. The space in
  // the suffix keeps ids apart: " 1" matches "text 1" but not "text 11".
  bool Ended(std::int64_t id) const {
    const std::string suffix = " " + std::to_string(id);
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
      return line.size() > suffix.size() && line.ends_with(suffix);
    });
  }
};

class HttpRequestMgrTest : public ::testing::Test {
 protected:
  HttpRequestMgrTest() {
    // The é takes two bytes in UTF-8, so the body is 6 bytes for 5 characters.
    files_.Write("hello.txt", "h\xC3\xA9llo");
    files_.Write("big.bin", Pattern(3 << 20));
    // The explicit length is needed: built from the literal alone, the string would end at its
    // first zero byte and be empty.
    files_.Write("zeros.bin", std::string("\0\1\0", 3));
  }
  // A failed ASSERT returns from this helper only. After a time-out the calling test goes on, and
  // its own expectations then run against missing entries.
  void Wait(const Calls& calls, std::int64_t id) {
    ASSERT_TRUE(PumpUntil(world_, [&] { return calls.Ended(id); })) << "request " << id;
  }

  engine::World world_;
  test::TempFolder files_;
  test::TempFolder out_;
  // Built from files_.path(), so files_ has to be declared before it. The constructor body writes
  // the served files afterwards, before a test makes its first request.
  test::NginxServer nginx_{files_.path().string()};
  test::FaultServer faults_;
};

TEST_F(HttpRequestMgrTest, IdsCountFromOnePerManagerWhateverTheKind) {
  // The literal ids expected below hold only if the shared manager has given out no id before this
  // test.
  HttpRequestMgr& shared = HttpRequestMgr::Instance();
  HttpRequestMgr other;
  HttpRequestDownload download;
  EXPECT_EQ(shared.CreateTextRequest(nginx_.Url("/hello.txt")), 1);
  EXPECT_EQ(shared.CreateBytesRequest(nginx_.Url("/zeros.bin")), 2);
  EXPECT_EQ(shared.CreateFileRequest(nginx_.Url("/hello.txt"), out_.File("a")), 3);
  EXPECT_EQ(other.CreateBytesRequest(nginx_.Url("/zeros.bin")), 1);
  EXPECT_EQ(download.CreateTextRequests(nginx_.Url("/hello.txt")), 1);
  EXPECT_EQ(download.CreateTextRequest(nginx_.Url("/hello.txt")), 2);
  EXPECT_EQ(&shared, &HttpRequestMgr::Instance());
  // Nothing here waits for the downloads, so they are stopped before the test ends. This matters
  // most for the shared manager, which outlives the test body.
  shared.StopAllRequest();
  other.StopAllRequest();
  download.StopAllRequest();
}

TEST_F(HttpRequestMgrTest, TextAndBytesArriveWholeAndUnregistered) {
  HttpRequestMgr mgr;
  Calls calls;
  calls.Attach(mgr);
  const auto text = mgr.CreateTextRequest(nginx_.Url("/hello.txt"));
  const auto bytes = mgr.CreateBytesRequest(nginx_.Url("/zeros.bin"));
  const auto bad = mgr.CreateTextRequest(faults_.Url("/badutf8"));
  // No frame has been pumped yet, so all three requests still count as registered however fast the
  // servers answer.
  EXPECT_EQ(mgr.RegisteredCount(), 3u);
  Wait(calls, text);
  Wait(calls, bytes);
  Wait(calls, bad);
  EXPECT_EQ(calls.texts[text], "h\xC3\xA9llo");
  EXPECT_EQ(calls.bytes[bytes], (std::vector<std::uint8_t>{0, 1, 0}));
  // Malformed input arrives as U+FFFD, which is EF BF BD in UTF-8. Five of them are expected, with
  // the ASCII around them, such as the parenthesis, left intact.
  EXPECT_EQ(calls.texts[bad],
            "ok \xEF\xBF\xBD\xEF\xBF\xBD mid \xEF\xBF\xBD( end \xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(mgr.RegisteredCount(), 0u);
}

TEST_F(HttpRequestMgrTest, AThreeMebibyteFileGrowsInAppendsAndFinishesOnce) {
  HttpRequestMgr mgr;
  Calls calls;
  calls.Attach(mgr);
  // Set before the request is made, so that the first progress event already measures the right
  // file.
  calls.watchedFile = out_.File("big.bin");
  const auto id = mgr.CreateFileRequest(nginx_.Url("/big.bin"), calls.watchedFile);
  Wait(calls, id);
  // The extra frames give a second finish or a late error the chance to arrive before the exact
  // comparison of the lines.
  test::PumpFrames(world_, 5);
  EXPECT_EQ(calls.lines, std::vector<std::string>{"file " + std::to_string(id)});
  EXPECT_EQ(test::TempFolder::Read(calls.watchedFile), Pattern(3 << 20));
  // The set folds repeated lengths together: readings of 0, 1000, 1000 and 5000 would leave two
  // sizes once 0 is erased.
  std::set<std::uintmax_t> sizes(calls.fileSizesAtProgress.begin(),
                                 calls.fileSizesAtProgress.end());
  sizes.erase(0);
  EXPECT_GE(sizes.size(), 3u);  // the file was seen at three or more lengths before the end
  EXPECT_FALSE(mgr.IsRegistered(id));
}

TEST_F(HttpRequestMgrTest, AFileRequestAppendsToWhatIsThere) {
  HttpRequestMgr mgr;
  Calls calls;
  calls.Attach(mgr);
  // The 4 bytes already there stay in front of the 6 downloaded ones. A caller that wants a fresh
  // copy has to remove the old file first.
  const std::string path = out_.Write("hello.txt", "old:");
  Wait(calls, mgr.CreateFileRequest(nginx_.Url("/hello.txt"), path));
  EXPECT_EQ(test::TempFolder::Read(path), "old:h\xC3\xA9llo");
}

TEST_F(HttpRequestMgrTest, FailuresReachOnDownloadErrorAndUnregister) {
  // With a stall time-out of one second the two /stall rows end soon. The object has to stay in
  // scope while the requests run.
  test::ScopedTransportDefaults quick(
      [](transport::TransportDefaults& d) { d.stallTimeout = std::chrono::milliseconds(1000); });
  HttpRequestMgr mgr;
  Calls calls;
  calls.Attach(mgr);
  const struct {
    std::string url;
    bool file;
    // The HTTP status for an answered request, the errno value for a socket failure, and 0 for
    // other failures.
    int code;
    const char* message;
  } cases[] = {
      {nginx_.Url("/missing.txt"), false, 404, "Not Found"},
      {nginx_.Url("/missing.txt"), true, 404, "Not Found"},
      {faults_.Url("/drop/4000"), false, ECONNRESET, ""},
      {faults_.Url("/drop/4000"), true, ECONNRESET, ""},
      {faults_.Url("/stall"), false, 0, "timed out"},
      {faults_.Url("/stall"), true, 0, "timed out"},
      {"gopher://127.0.0.1/", true, 0, "accepted: http, https, ws, wss"},
  };
  for (const auto& c : cases) {
    // Rows with the same code share a target path, which does no harm because the contents are not
    // read here.
    const auto id = c.file ? mgr.CreateFileRequest(c.url, out_.File("f" + std::to_string(c.code)))
                           : mgr.CreateTextRequest(c.url);
    // Requests run one at a time, so the last line recorded must belong to this row.
    Wait(calls, id);
    EXPECT_EQ(calls.lines.back(), "error " + std::to_string(id)) << c.url;
    EXPECT_EQ(calls.errorCodes[id], c.code) << c.url << ": " << calls.errorMessages[id];
    EXPECT_NE(calls.errorMessages[id].find(c.message), std::string::npos)
        << c.url << ": " << calls.errorMessages[id];
    EXPECT_FALSE(mgr.IsRegistered(id)) << c.url;
  }
}

TEST_F(HttpRequestMgrTest, AnUnwritableTargetEndsTheRequestWithAnError) {
  HttpRequestMgr mgr;
  Calls calls;
  calls.Attach(mgr);
  // The call still returns an id although the target cannot be opened; the failure comes later
  // through OnDownloadError, with code 0. Missing parent folders are not created.
  const auto id = mgr.CreateFileRequest(nginx_.Url("/hello.txt"), out_.File("no/such/dir/f"));
  Wait(calls, id);
  EXPECT_EQ(calls.errorCodes[id], 0);
  EXPECT_NE(calls.errorMessages[id].find("cannot open"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(out_.File("no")));
}

TEST_F(HttpRequestMgrTest, StoppedRequestsReportNothing) {
  HttpRequestMgr mgr;
  Calls calls;
  calls.Attach(mgr);
  mgr.StopRequest(12345);  // not registered: nothing happens
  const auto before = mgr.CreateTextRequest(nginx_.Url("/hello.txt"));
  mgr.StopRequest(before);
  const auto during = mgr.CreateFileRequest(nginx_.Url("/big.bin"), out_.File("partial"));
  ASSERT_TRUE(PumpUntil(world_, [&] { return !calls.fileSizesAtProgress.empty(); }));
  // On a loaded machine the whole body, its progress and its end can arrive within the
  // frame that first reports: what came before the stop is not the stop's to drop.
  const std::vector<std::string> beforeStop = calls.lines;
  // The stopped text request took id 1, so the file request is 2. Either it has not ended yet, or
  // its finish came in the same frame as its progress.
  EXPECT_TRUE(beforeStop.empty() || beforeStop == std::vector<std::string>{"file 2"});
  mgr.StopRequest(during);
  const auto all1 = mgr.CreateTextRequest(faults_.Url("/stall"));
  const auto all2 = mgr.CreateBytesRequest(nginx_.Url("/big.bin"));
  mgr.StopAllRequest();
  // No frame is pumped between the wait above and this count, so any growth after it would come
  // from a stopped request.
  const auto progressSeen = calls.fileSizesAtProgress.size();
  test::PumpFrames(world_, 50);
  EXPECT_EQ(calls.lines, beforeStop);
  EXPECT_EQ(calls.fileSizesAtProgress.size(), progressSeen);
  EXPECT_EQ(mgr.RegisteredCount(), 0u);
  EXPECT_FALSE(mgr.IsRegistered(all1) || mgr.IsRegistered(all2));
}

// Stopped from inside a callback, with the rest of the body (and its end) already queued
// on the main thread behind the event being handled: none of it may reach a callback, of
// the request stopped or of another one the callback stopped.
TEST_F(HttpRequestMgrTest, AStopInsideACallbackDropsWhatIsAlreadyQueued) {
  HttpRequestMgr mgr;
  Calls calls;
  calls.Attach(mgr);
  std::vector<std::int64_t> progressIds;
  std::int64_t first = 0, second = 0;
  // Assigned after Attach, which would otherwise overwrite it. It captures both ids by reference;
  // they are set before the first frame is pumped, so the callback never sees their initial 0.
  mgr.OnDownloadProgress = [&](std::int64_t id, float, float) {
    progressIds.push_back(id);
    mgr.StopRequest(first);
    mgr.StopRequest(second);
  };
  first = mgr.CreateFileRequest(nginx_.Url("/big.bin"), out_.File("first"));
  second = mgr.CreateFileRequest(nginx_.Url("/big.bin"), out_.File("second"));
  ASSERT_TRUE(PumpUntil(world_, [&] { return !progressIds.empty(); }));
  test::PumpFrames(world_, 30);
  // Whichever request reports first stops itself and the other, so a second entry would mean a
  // queued event got through.
  EXPECT_EQ(progressIds.size(), 1u);
  // The streamed message is evaluated only when the expectation fails, so front() is not called on
  // an empty vector.
  EXPECT_TRUE(calls.lines.empty()) << calls.lines.front();
  EXPECT_EQ(mgr.RegisteredCount(), 0u);
}

TEST_F(HttpRequestMgrTest, TheSecondStackDeliversOnTheMainThreadAndReportsFailures) {
  HttpRequestDownload download;
  Calls calls;
  // Calls takes no lock, so it relies on the callbacks arriving on the thread that pumps the
  // frames.
  calls.Attach(download);
  const auto ok = download.CreateTextRequests(nginx_.Url("/hello.txt"));
  const auto missing = download.CreateTextRequests(faults_.Url("/status/404"));
  const auto bad = download.CreateTextRequests(faults_.Url("/badutf8"));
  Wait(calls, ok);
  Wait(calls, missing);
  Wait(calls, bad);
  EXPECT_EQ(calls.texts[ok], "h\xC3\xA9llo");
  EXPECT_EQ(calls.errorCodes[missing], 404);
  EXPECT_EQ(calls.errorMessages[missing], "Not Found");
  EXPECT_NE(calls.texts[bad].find("\xEF\xBF\xBD"), std::string::npos);
  // An unsupported scheme is refused by the call itself, before there is an id. HttpRequestMgr
  // instead reports its gopher case through OnDownloadError.
  EXPECT_THROW(download.CreateTextRequests("file:///etc/passwd"), std::invalid_argument);
}

TEST_F(HttpRequestMgrTest, ScriptsReachTheManagers) {
  lua::State state(std::make_shared<lua::ScriptLoader>());
  state.BindAll({"HttpRequestMgr"});
  state.Start();
  // The values go into single-quoted Lua strings, so neither may contain a quote or a backslash.
  state.DoString("URL = '" + nginx_.Url("/hello.txt") + "'; OUT = '" + out_.File("lua.txt") + "'");
  // results, d and the ids are globals because the later DoString chunks read them; mgr is local
  // and ends with this chunk.
  state.DoString(R"(
    results = {}
    local mgr = HttpRequestMgr.Instance
    mgr.resServerUrl = "http://res/"
    mgr.OnDownLoadTextFinish = function(id, text) results.text = id .. ":" .. text end
    mgr.OnDownLoadFileFinish = function(id) results.file = id end
    mgr.OnDownloadError = function(id, msg, code) results.err = id .. ":" .. msg .. ":" .. code end
    textId = mgr:CreateTextRequest(URL)
    fileId = mgr:CreateFileRequest(URL, OUT)
    errId = mgr:CreateTextRequest(URL .. ".missing")
    d = HttpRequestDownload.New()
    d.OnDownLoadTextFinish = function(id, text) results.own = id .. ":" .. text end
    ownId = d:CreateTextRequests(URL)
  )");
  const auto done = [&] {
    // In Lua the and chain yields its last value or nil, and the comparison with nil turns that
    // into the boolean As<bool> needs.
    return state
        .DoString("return (results.text and results.file and results.err and results.own) ~= nil")
        .at(0)
        .As<bool>();
  };
  ASSERT_TRUE(PumpUntil(world_, done));
  const auto check = [&](const std::string& expression) {
    return state.DoString("return " + expression).at(0).As<std::string>();
  };
  EXPECT_EQ(check("results.text"), "1:h\xC3\xA9llo");
  // results.file is a number, so tostring makes it the string that check reads.
  EXPECT_EQ(check("tostring(results.file)"), "2");
  EXPECT_EQ(check("results.err"), "3:Not Found:404");
  // The script's own manager counts separately, so its first id is 1 again although the shared one
  // has reached 3.
  EXPECT_EQ(check("results.own"), "1:h\xC3\xA9llo");
  EXPECT_EQ(check("HttpRequestMgr.Instance.resServerUrl"), "http://res/");
  EXPECT_EQ(test::TempFolder::Read(out_.File("lua.txt")), "h\xC3\xA9llo");
  // Drops the script's last reference to its manager and collects it now, while the Lua state and
  // world_ are still alive.
  state.DoString("d = nil; collectgarbage()");
}

}  // namespace
}  // namespace quill::update
