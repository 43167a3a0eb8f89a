/*
 * Checks the view from outside, over real loopback sockets, by the bytes it answers with. CClient
 * is a bare TCP client, so a test can send malformed, partial or pipelined requests. The fixture
 * holds a one-string state that the view's callbacks read, and gathers the server's notes.
 * StartView has to run before Get or Publish, because it creates the view and learns the port that
 * the Host line needs.
 */
#include "io/live_view.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// A client over loopback with blocking reads bounded in time.
class CClient {
 public:
  // The result of connect is kept instead of asserted, since gtest's fatal assertions cannot be
  // used in a constructor. Success means that the system completed the handshake, not that the
  // server thread has accepted the connection yet.
  explicit CClient(int nPort) : m_fd(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(nPort));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    m_bConnected = connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~CClient() { close(m_fd); }
  CClient(const CClient&) = delete;
  CClient& operator=(const CClient&) = delete;

  bool Connected() const { return m_bConnected; }
  // MSG_NOSIGNAL turns a write to a closed connection into an error; otherwise SIGPIPE would end
  // the whole test program. A failed ASSERT leaves only this function, so the calling test goes
  // on.
  void Send(const std::string& strText) {
    ASSERT_EQ(send(m_fd, strText.data(), strText.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(strText.size()));
  }
  // What arrives until the server closes or `wait` passes; m_bClosed says which.
  std::string ReadAll(milliseconds wait) {
    // The wait starts again with each piece that arrives, so it bounds the silence between pieces
    // and not the whole read.
    std::string strRead;
    while (ReadSome(strRead, wait)) {
    }
    return strRead;
  }
  // Reads until `strText` has arrived, the server closed, or `wait` passed.
  std::string ReadUntil(const std::string& strText, milliseconds wait) {
    // Searches all that was read so far, so a marker split between two reads is still found. Bytes
    // that arrived behind the marker are returned too, and a later call will not see them again.
    std::string strRead;
    while (strRead.find(strText) == std::string::npos && ReadSome(strRead, wait)) {
    }
    return strRead;
  }
  bool Closed() const { return m_bClosed; }

 private:
  // One poll and at most one recv. False means either a timeout, which leaves m_bClosed as it was,
  // or an end or error of the connection, which sets it; a reset therefore counts as closed too.
  bool ReadSome(std::string& strRead, milliseconds wait) {
    pollfd polled{m_fd, POLLIN, 0};
    if (poll(&polled, 1, static_cast<int>(wait.count())) <= 0) return false;
    char ach[65536];
    const ssize_t nRead = recv(m_fd, ach, sizeof ach, 0);
    if (nRead <= 0) {
      m_bClosed = true;
      return false;
    }
    strRead.append(ach, static_cast<std::size_t>(nRead));
    return true;
  }

  int m_fd;
  bool m_bConnected = false;
  bool m_bClosed = false;
};

// A view of a little state, its notes kept.
class LiveViewTest : public ::testing::Test {
 protected:
  void StartView(SLiveViewSettings settings = SLiveViewSettings()) {
    // Replaces any note function the test passed in. The lock is needed because notes can arrive
    // on another thread while the test counts them.
    settings.m_fnNote = [this](const std::string& strNote) {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_vecNotes.push_back(strNote);
    };
    // These callbacks read m_strState without a lock of their own: the view calls them under the
    // lock that Update holds, so the state may change only through Publish once the view runs. The
    // state is pasted in as JSON and must bring its own quotes.
    m_pView.reset(new CLiveView([this] { return "<p>" + m_strState + "</p>"; },
                                [this] { return CLiveView::EventText("state", m_strState); },
                                "script();", settings));
    std::string strError;
    m_nPort = m_pView->Start("127.0.0.1", 0, strError);
    ASSERT_GT(m_nPort, 0) << strError;
    // Can be built only after Start, as port 0 lets the system choose and the server wants the
    // port in the Host line.
    m_strHost = "Host: 127.0.0.1:" + std::to_string(m_nPort) + "\r\n";
  }
  // The event is named "change" while the snapshot's is "state", so a test can tell from the
  // stream which of the two ways brought the data.
  void Publish(const std::string& strState) {
    m_pView->Update([&](std::vector<CLiveView::SEvent>& vecEvents) {
      m_strState = strState;
      vecEvents.push_back({"change", strState});
    });
  }
  // `strMore` holds whole header lines, each with its own line end; the last "\r\n" here is the
  // empty line that ends the head.
  std::string Get(const std::string& strPath, const std::string& strMore = "") {
    return "GET " + strPath + " HTTP/1.1\r\n" + m_strHost + strMore + "\r\n";
  }
  std::size_t NoteCount() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_vecNotes.size();
  }

  std::string m_strState = "\"first\"";
  std::unique_ptr<CLiveView> m_pView;
  int m_nPort = 0;
  std::string m_strHost;
  std::mutex m_mutex;
  std::vector<std::string> m_vecNotes;
};

// Without a line end the whole text comes back, so a read that timed out empty compares as "" and
// fails the expectation.
std::string StatusLine(const std::string& strResponse) {
  return strResponse.substr(0, strResponse.find("\r\n"));
}

TEST_F(LiveViewTest, AnswersEachRequestAsItsHostMethodAndPathSay) {
  StartView();
  const std::string strPort = std::to_string(m_nPort);
  // The wrong-port case puts a 1 before the real port: 45678 becomes 145678, which a comparison of
  // the last digits alone would let through. Two equal, valid Host lines are refused as well.
  struct {
    std::string strRequest;
    const char* szStatus;
  } const aCases[] = {
      {Get("/"), "HTTP/1.1 200 OK"},
      {Get("/script.js"), "HTTP/1.1 200 OK"},
      {Get("/?from=bookmark"), "HTTP/1.1 200 OK"},
      {"GET / HTTP/1.1\r\nHost: LOCALHOST:" + strPort + "\r\n\r\n", "HTTP/1.1 200 OK"},
      {"GET / HTTP/1.1\r\nHost: [::1]:" + strPort + "\r\n\r\n", "HTTP/1.1 200 OK"},
      // Another site's name resolved to the loopback address, or another port.
      {"GET /events HTTP/1.1\r\nHost: attacker.example:" + strPort +
           "\r\nOrigin: http://attacker.example\r\n\r\n",
       "HTTP/1.1 421 Misdirected Request"},
      {"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", "HTTP/1.1 421 Misdirected Request"},
      {"GET / HTTP/1.1\r\nHost: 127.0.0.1:1" + strPort + "\r\n\r\n",
       "HTTP/1.1 421 Misdirected Request"},
      {"GET / HTTP/1.1\r\n" + m_strHost + m_strHost + "\r\n", "HTTP/1.1 421 Misdirected Request"},
      {"GET / HTTP/1.1\r\n\r\n", "HTTP/1.1 400 Bad Request"},
      // Answered before the body, which is never sent.
      {"POST /events HTTP/1.1\r\n" + m_strHost + "Content-Length: 1073741824\r\n\r\n",
       "HTTP/1.1 405 Method Not Allowed"},
      {"BREW / HTTP/1.1\r\n" + m_strHost + "\r\n", "HTTP/1.1 405 Method Not Allowed"},
      {Get("/index.html"), "HTTP/1.1 404 Not Found"},
      {Get("/script.js/.."), "HTTP/1.1 404 Not Found"},
      {Get("/../etc/passwd"), "HTTP/1.1 404 Not Found"},
      {"GET http://127.0.0.1/ HTTP/1.1\r\n" + m_strHost + "\r\n", "HTTP/1.1 400 Bad Request"},
      {"GET / HTTP/2.0\r\n" + m_strHost + "\r\n", "HTTP/1.1 400 Bad Request"},
      {"GET / HTTP/1.1\r\n" + m_strHost + " folded\r\n\r\n", "HTTP/1.1 400 Bad Request"},
      {"HELLO\r\n\r\n", "HTTP/1.1 400 Bad Request"},
      {Get("/" + std::string(9000, 'a')), "HTTP/1.1 414 URI Too Long"},
      {Get("/", "X-Long: " + std::string(9000, 'a') + "\r\n"),
       "HTTP/1.1 431 Request Header Fields Too Large"},
  };
  for (const auto& oneCase : aCases) {
    CClient client(m_nPort);
    client.Send(oneCase.strRequest);
    // Stops at the status line, because a connection that is kept alive would hold ReadAll until
    // the idle deadline.
    const std::string strResponse = client.ReadUntil("\r\n", milliseconds(5000));
    EXPECT_EQ(StatusLine(strResponse), oneCase.szStatus) << oneCase.strRequest.substr(0, 80);
  }
}

TEST_F(LiveViewTest, EveryAnswerCarriesTheSafetyHeadersAndHeadHasNoBody) {
  StartView();
  for (const char* szMethod : {"GET", "HEAD"}) {
    CClient client(m_nPort);
    client.Send(std::string(szMethod) + " / HTTP/1.1\r\n" + m_strHost +
                "Connection: close\r\n\r\n");
    const std::string strResponse = client.ReadAll(milliseconds(5000));
    EXPECT_TRUE(client.Closed());
    // The length is 14 for both methods: 3 for "<p>", 7 for the quoted state and 4 for "</p>".
    // HEAD announces the length of the body it leaves out.
    for (const char* szHeader :
         {"\r\nCache-Control: no-store\r\n", "\r\nX-Content-Type-Options: nosniff\r\n",
          "\r\nContent-Security-Policy: default-src 'none'; script-src 'self'",
          "\r\nContent-Length: 14\r\n"}) {
      EXPECT_NE(strResponse.find(szHeader), std::string::npos) << szMethod << szHeader;
    }
    // Without such a header, browsers keep scripts of other origins from reading the answer.
    EXPECT_EQ(strResponse.find("Access-Control"), std::string::npos);
    const std::string strBody = strResponse.substr(strResponse.find("\r\n\r\n") + 4);
    EXPECT_EQ(strBody, std::string(szMethod) == "GET" ? "<p>\"first\"</p>" : "") << szMethod;
  }
}

TEST_F(LiveViewTest, AnswersPipelinedRequestsInTurnWithoutWaiting) {
  StartView();
  CClient client(m_nPort);
  // All three requests go out in one write, and only the last asks for the close that ends
  // ReadAll.
  client.Send(Get("/script.js") + "HEAD / HTTP/1.1\r\n" + m_strHost + "\r\n" +
              Get("/nothing", "Connection: close\r\n"));
  const Clock::time_point start = Clock::now();
  const std::string strResponses = client.ReadAll(milliseconds(5000));
  EXPECT_TRUE(client.Closed());
  // Four seconds is below the default deadlines of five, so a server that went on only when a
  // deadline expired would fail here.
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(4)) << "a stall between the answers";
  std::vector<std::string> vecStatus;
  for (std::size_t n = strResponses.find("HTTP/1.1 "); n != std::string::npos;
       n = strResponses.find("HTTP/1.1 ", n + 1)) {
    // Twelve characters are "HTTP/1.1 " and the three digits of the status.
    vecStatus.push_back(strResponses.substr(n, 12));
  }
  EXPECT_EQ(vecStatus, (std::vector<std::string>{"HTTP/1.1 200", "HTTP/1.1 200", "HTTP/1.1 404"}));
  // The next status line must follow the script's last byte directly, with nothing between the two
  // answers.
  EXPECT_NE(strResponses.find("script();HTTP/1.1 200"), std::string::npos);
}

TEST_F(LiveViewTest, ClosesRequestsAndIdleConnectionsPastTheirDeadlines) {
  SLiveViewSettings settings;
  settings.m_requestDeadline = milliseconds(300);
  settings.m_idleDeadline = milliseconds(300);
  StartView(settings);
  // A header line every 100 ms never completes the request in time.
  CClient slow(m_nPort);
  slow.Send("GET / HTTP/1.1\r\n");
  std::string strRead;
  // The short read also paces the lines. Thirty rounds of 100 ms are ten times the deadline, so
  // the loop ends even if the server never answers.
  for (int n = 0; n < 30 && strRead.empty() && !slow.Closed(); ++n) {
    slow.Send("X-Slow: " + std::to_string(n) + "\r\n");
    strRead = slow.ReadAll(milliseconds(100));
  }
  EXPECT_EQ(StatusLine(strRead), "HTTP/1.1 408 Request Timeout");
  // Neither a connection that sends nothing nor one kept alive after its answer.
  CClient idle(m_nPort);
  // An idle connection is closed without a 408, as no request had begun.
  EXPECT_EQ(idle.ReadAll(milliseconds(3000)), "");
  EXPECT_TRUE(idle.Closed());
  CClient kept(m_nPort);
  kept.Send(Get("/"));
  EXPECT_EQ(StatusLine(kept.ReadAll(milliseconds(3000))), "HTTP/1.1 200 OK");
  EXPECT_TRUE(kept.Closed());
}

TEST_F(LiveViewTest, SendsTheStateThenEachChangeToASubscriber) {
  StartView();
  CClient subscriber(m_nPort);
  subscriber.Send(Get("/events"));
  // Waiting for the snapshot makes sure the subscription stands before the changes below, which
  // then arrive as events of their own.
  const std::string strFirst = subscriber.ReadUntil("\"first\"\n\n", milliseconds(5000));
  EXPECT_NE(strFirst.find("Content-Type: text/event-stream\r\n"), std::string::npos);
  EXPECT_NE(strFirst.find("\r\n\r\nevent: reset\ndata: {}\n\nevent: state\ndata: \"first\"\n\n"),
            std::string::npos)
      << strFirst;
  Publish("\"second\"");
  Publish("\"third\"");
  EXPECT_EQ(subscriber.ReadUntil("\"third\"\n\n", milliseconds(5000)),
            "event: change\ndata: \"second\"\n\nevent: change\ndata: \"third\"\n\n");
  // More than the server thread holds for it at once: the state afresh.
  Publish("\"" + std::string(CLiveView::c_nPendingBytes, 'x') + "\"");
  // The first 33 characters are the 23 of the reset event and "event: sta", enough to show that a
  // snapshot follows and not the change itself. The published text alone exceeds c_nPendingBytes
  // by its two quotes.
  EXPECT_EQ(subscriber.ReadUntil("x\"\n\n", milliseconds(10000)).substr(0, 33),
            "event: reset\ndata: {}\n\nevent: sta");
}

TEST_F(LiveViewTest, DropsASubscriberThatFallsPastItsBudget) {
  SLiveViewSettings settings;
  // 64 KiB is less than four of the events below, each being 16 KiB plus its framing.
  settings.m_nSubscriberBytes = 64 << 10;
  StartView(settings);
  CClient subscriber(m_nPort);  // never reads
  subscriber.Send(Get("/events"));
  CClient reader(m_nPort);
  reader.Send(Get("/events"));
  reader.ReadUntil("\"first\"\n\n", milliseconds(5000));
  // The system's buffers take some megabytes before the budget counts.
  const std::string strEvent(16 << 10, 'y');
  // Stops at the first note; the limit of 4000 events, about 62 MiB, keeps the loop finite if no
  // drop happens.
  for (int n = 0; n < 4000 && NoteCount() == 0; ++n) {
    Publish("\"" + strEvent + "\"");
    // Takes each event before the next comes: never behind by more than one.
    ASSERT_NE(reader.ReadUntil("y\"\n\n", milliseconds(5000)), "");
  }
  // Exactly one note: the silent subscriber was dropped and the one that keeps reading was not.
  ASSERT_EQ(NoteCount(), 1u);
  EXPECT_NE(m_vecNotes[0].find("a client of the event stream dropped"), std::string::npos);
  EXPECT_FALSE(reader.Closed());
}

// 200 subscribers that never read while events flow, 50 idle connections
// and 20 that send their header a line at a time: a new client is still
// answered at once.
TEST_F(LiveViewTest, NoClientLocksOthersOut) {
  StartView();
  std::vector<std::unique_ptr<CClient>> vecClients;
  // Clients 0 to 199 subscribe, 200 to 249 send nothing, and 250 to 269 leave a request
  // unfinished.
  for (int n = 0; n < 270; ++n) {
    vecClients.emplace_back(new CClient(m_nPort));
    ASSERT_TRUE(vecClients.back()->Connected());
    if (n < 200) vecClients.back()->Send(Get("/events"));
    if (n >= 250) vecClients.back()->Send("GET / HTTP/1.1\r\n");
  }
  // Over the cap of subscribers: told so, not left waiting.
  std::vector<std::unique_ptr<CClient>> vecMore;
  // Runs through 256 inclusive, so 57 more join the 200 and the last is the 257th, one over the
  // cap.
  for (std::size_t n = 200; n <= CLiveView::c_nMaxSubscribers; ++n) {
    vecMore.emplace_back(new CClient(m_nPort));
    vecMore.back()->Send(Get("/events"));
  }
  EXPECT_EQ(StatusLine(vecMore.back()->ReadUntil("\r\n", milliseconds(5000))),
            "HTTP/1.1 503 Service Unavailable");
  vecMore.clear();
  const std::string strEvent(64 << 10, 'z');
  // Forty events of 64 KiB come to about 2.5 MiB, more than the default budget of one subscriber
  // but less than c_nPendingBytes.
  for (int n = 0; n < 40; ++n) Publish("\"" + strEvent + "\"");
  for (int nRound = 0; nRound < 3; ++nRound) {
    for (int n = 250; n < 270; ++n) vecClients[n]->Send("X-Slow: 1\r\n");
    CClient client(m_nPort);
    const Clock::time_point start = Clock::now();
    client.Send(Get("/", "Connection: close\r\n"));
    EXPECT_EQ(StatusLine(client.ReadAll(milliseconds(1000))), "HTTP/1.1 200 OK");
    EXPECT_LT(Clock::now() - start, milliseconds(1000));
  }
}

TEST_F(LiveViewTest, RefusesAPortInUseWithTheReason) {
  StartView();
  // Empty callbacks will do, as this view is never meant to serve.
  CLiveView second([] { return std::string(); }, [] { return std::string(); }, "");
  std::string strError;
  EXPECT_EQ(second.Start("127.0.0.1", m_nPort, strError), -1);
  EXPECT_EQ(strError, std::strerror(EADDRINUSE));
  CLiveView unknown([] { return std::string(); }, [] { return std::string(); }, "");
  // The .invalid domain is reserved and never resolves. The wording of that error depends on the
  // system, so only its presence is checked.
  EXPECT_EQ(unknown.Start("no-such-host.invalid", 0, strError), -1);
  EXPECT_FALSE(strError.empty());
}

}  // namespace
