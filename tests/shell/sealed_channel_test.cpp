// The host's end of the sealed channel over a real socket, with a client speaking the wire
// format as the web-process extension does: who may send calls, how a call arriving in
// pieces is put together, and which answer goes to which call.
#include <gtest/gtest.h>

#include <glib.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "shell/gtk/main_queue.hpp"
#include "shell/gtk/sealed_channel.hpp"
#include "shell/gtk/sealed_wire.hpp"

namespace sealdrop::shell::gtk {
namespace {

using namespace std::chrono_literals;

struct Received {
  std::string frame_key;
  std::string message;
};

// Runs the default main context until `done` holds or a generous limit passes.
template <typename Done>
bool pump_until(Done done, std::chrono::seconds limit = 30s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done() && std::chrono::steady_clock::now() < end) {
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
  }
  return done();
}

// One connection, as the extension makes it.
class Client {
 public:
  explicit Client(const std::string& address) {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un where{};
    where.sun_family = AF_UNIX;
    std::memcpy(where.sun_path + 1, address.data(), address.size());
    const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + address.size());
    connected_ = ::connect(fd_, reinterpret_cast<const sockaddr*>(&where), length) == 0;
  }
  ~Client() { ::close(fd_); }

  bool connected() const { return connected_; }
  void send(const std::string& bytes) {
    ASSERT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
  }
  // Whatever has arrived; false once the host has closed the connection.
  bool read_available() {
    char buffer[4096];
    for (;;) {
      const ssize_t got = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
      if (got > 0) {
        incoming_.append(buffer, std::size_t(got));
        continue;
      }
      return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
  }
  // The answers that have arrived whole, by call id.
  std::map<std::uint32_t, std::string> answers() const {
    std::map<std::uint32_t, std::string> found;
    std::size_t at = 0;
    while (incoming_.size() - at >= sealed::kAnswerHeaderSize) {
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(incoming_.data() + at);
      const std::uint32_t id = sealed::get_u32(bytes);
      const std::uint32_t size = sealed::get_u32(bytes + 4);
      if (incoming_.size() - at - sealed::kAnswerHeaderSize < size) break;
      found[id] = incoming_.substr(at + sealed::kAnswerHeaderSize, size);
      at += sealed::kAnswerHeaderSize + size;
    }
    return found;
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
  std::string incoming_;
};

std::string call_bytes(std::uint32_t id, const std::string& frame_key, const std::string& message,
                       std::uint32_t message_size_claimed = 0) {
  const auto header = sealed::encode(sealed::CallHeader{
      id, std::uint32_t(frame_key.size()),
      message_size_claimed ? message_size_claimed : std::uint32_t(message.size())});
  return std::string(reinterpret_cast<const char*>(header.data()), header.size()) + frame_key +
         message;
}

class SealedChannelTest : public testing::Test {
 protected:
  void SetUp() override {
    auto opened = SealedChannel::open(
        MainQueue::create(), [this](std::string_view frame, std::string_view message, Responder r) {
          received.push_back({std::string(frame), std::string(message)});
          responders.push_back(std::move(r));
        });
    ASSERT_TRUE(opened) << opened.error();
    channel = std::move(*opened);
  }

  // True once the host has closed the client's connection.
  bool closed_by_host(Client& client) {
    return pump_until([&] { return !client.read_available(); }, 10s);
  }

  std::unique_ptr<SealedChannel> channel;
  std::vector<Received> received;
  std::vector<Responder> responders;
};

TEST_F(SealedChannelTest, HandsOutAFreshAddressAndTokenEachTime) {
  auto other = SealedChannel::open(MainQueue::create(), [](auto, auto, Responder) {});
  ASSERT_TRUE(other);
  EXPECT_EQ(channel->token().size(), sealed::kTokenSize);
  EXPECT_NE(channel->token(), (*other)->token());
  EXPECT_NE(channel->address(), (*other)->address());
}

// Only a connection that opens with the channel's token may send calls: anything else is
// closed before a call of it is read.
TEST_F(SealedChannelTest, ServesOnlyAConnectionThatSendsTheToken) {
  struct Case {
    const char* what;
    std::string opening;
  };
  std::string wrong = channel->token();
  wrong[10] = wrong[10] == 'a' ? 'b' : 'a';
  const Case cases[] = {
      {"a wrong token", wrong},
      {"no token at all", ""},
      {"the token's first half", channel->token().substr(0, sealed::kTokenSize / 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Client client(channel->address());
    ASSERT_TRUE(client.connected());
    // A call follows at once, as it would from a process that guessed the protocol; with
    // no token, the call's own first bytes stand in for one.
    client.send(c.opening +
                call_bytes(1, "frame", R"({"cmd":"batch_encrypt_files","args":{"key":"k"}})"));
    EXPECT_TRUE(closed_by_host(client));
    EXPECT_TRUE(received.empty());
  }

  Client client(channel->address());
  client.send(channel->token() + call_bytes(1, "frame", R"({"cmd":"x"})"));
  ASSERT_TRUE(pump_until([&] { return received.size() == 1; }));
  EXPECT_EQ(received[0].frame_key, "frame");
}

// A process of its own, as `uid` when given, that connects, sends `bytes` and waits until
// the host closes the connection: exit 0 then (also when the host closed it before the bytes
// went), 1 if the host kept it open past a generous limit, 2 and up if the process could not
// get as far as sending.
class ClientProcess {
 public:
  ClientProcess(const std::string& address, const std::string& bytes, std::optional<uid_t> uid,
                gid_t gid) {
    pid_ = ::fork();
    if (pid_ != 0) return;
    // Only system calls from here: the test's threads and locks did not come along.
    if (uid && (::setgroups(0, nullptr) != 0 || ::setresgid(gid, gid, gid) != 0 ||
                ::setresuid(*uid, *uid, *uid) != 0))
      ::_exit(2);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un where{};
    where.sun_family = AF_UNIX;
    std::memcpy(where.sun_path + 1, address.data(), address.size());
    const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + address.size());
    if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&where), length) != 0) ::_exit(3);
    // A socket the host has closed before the bytes went, or with them unread, is reset
    // rather than ended.
    const auto closed = [](ssize_t result) {
      return result == 0 || (result < 0 && (errno == ECONNRESET || errno == EPIPE));
    };
    const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0 && closed(sent)) ::_exit(0);
    if (sent != ssize_t(bytes.size())) ::_exit(4);
    const timeval limit{60, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    char byte;
    ::_exit(closed(::recv(fd, &byte, 1, 0)) ? 0 : 1);
  }
  ~ClientProcess() {
    if (pid_ > 0 && !status_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  ClientProcess(const ClientProcess&) = delete;
  ClientProcess& operator=(const ClientProcess&) = delete;

  // The exit status once the process has ended, without waiting for it.
  std::optional<int> exit_status() {
    int status = 0;
    if (!status_ && ::waitpid(pid_, &status, WNOHANG) == pid_)
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return status_;
  }

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// A process of another user that knows the address and the token is still turned away, before
// a call of it is read: the token alone does not make a web process of this window.
TEST_F(SealedChannelTest, RefusesAnotherUserEvenWithTheToken) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run a client as the user nobody";
  const passwd* nobody = ::getpwnam("nobody");
  ASSERT_NE(nobody, nullptr) << "no user nobody";
  ASSERT_NE(nobody->pw_uid, ::geteuid());
  const uid_t other_uid = nobody->pw_uid;
  const gid_t other_gid = nobody->pw_gid;

  const std::string call =
      channel->token() + call_bytes(1, "frame", R"({"cmd":"batch_encrypt_files","args":{}})");
  {
    // The same client as this user is served: the refusal below is the other user's alone.
    ClientProcess same_user(channel->address(), call, std::nullopt, 0);
    ASSERT_TRUE(pump_until([&] { return received.size() == 1 || same_user.exit_status(); }));
    ASSERT_EQ(received.size(), 1u) << "exit status " << same_user.exit_status().value_or(-1);
  }
  received.clear();

  ClientProcess other_user(channel->address(), call, other_uid, other_gid);
  ASSERT_TRUE(pump_until([&] { return !received.empty() || other_user.exit_status(); }, 90s));
  EXPECT_TRUE(received.empty()) << "a call of another user's process was read";
  EXPECT_EQ(other_user.exit_status(), 0) << "the host did not close the other user's connection";
}

// A call that arrives a byte at a time is taken once, whole, with its frame key apart from
// its text; answers go back under their own call's id, in the order they are given.
TEST_F(SealedChannelTest, PutsTogetherCallsInPiecesAndAnswersEachByItsId) {
  Client client(channel->address());
  client.send(channel->token());
  const std::string first = R"({"cmd":"batch_encrypt_files","args":{"key":"密码 1"}})";
  const std::string stream = call_bytes(7, "key-7", first) + call_bytes(9, "key-9", "{}");
  for (const char byte : stream) {
    client.send(std::string(1, byte));
    g_main_context_iteration(nullptr, FALSE);
  }
  ASSERT_TRUE(pump_until([&] { return received.size() == 2; }));
  EXPECT_EQ(received[0].frame_key, "key-7");
  EXPECT_EQ(received[0].message, first);
  EXPECT_EQ(received[1].frame_key, "key-9");
  EXPECT_EQ(received[1].message, "{}");

  responders[1].resolve(Json{{"done", 2}});
  responders[0].reject("IPC call refused");
  ASSERT_TRUE(pump_until([&] {
    client.read_available();
    return client.answers().size() == 2;
  }));
  const auto answers = client.answers();
  EXPECT_EQ(Json::parse(answers.at(9)), Json({{"ok", {{"done", 2}}}}));
  EXPECT_EQ(Json::parse(answers.at(7)), Json({{"err", "IPC call refused"}}));
}

// A header past the limits is not of this protocol: the connection is dropped rather than
// waited on (or mapped) for gigabytes.
TEST_F(SealedChannelTest, DropsAConnectionWhoseCallIsPastTheLimit) {
  Client client(channel->address());
  client.send(channel->token() + call_bytes(1, "frame", "{}", sealed::kMaxMessageSize + 1));
  EXPECT_TRUE(closed_by_host(client));
  EXPECT_TRUE(received.empty());
}

// A call answered after its connection has gone is dropped quietly.
TEST_F(SealedChannelTest, AnAnswerAfterTheConnectionWentIsDropped) {
  {
    Client client(channel->address());
    client.send(channel->token() + call_bytes(3, "frame", "{}"));
    ASSERT_TRUE(pump_until([&] { return received.size() == 1; }));
  }
  pump_until([] { return !g_main_context_pending(nullptr); }, 5s);
  responders[0].resolve(1);
  pump_until([] { return !g_main_context_pending(nullptr); }, 5s);
  Client again(channel->address());
  again.send(channel->token() + call_bytes(4, "frame", "{}"));
  EXPECT_TRUE(pump_until([&] { return received.size() == 2; }));
}

}  // namespace
}  // namespace sealdrop::shell::gtk
