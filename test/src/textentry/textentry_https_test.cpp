// The e-mail export end to end over real HTTPS: a throw-away certificate authority and server
// certificates made at run time, a local HTTPS server on 127.0.0.1, and the app's own
// transport pointed at it with the setting ca_file.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/net/http.h"
#include "engine/settings/settings.h"
#include "engine/ui/event_system.h"
#include "src/core/globals.h"
#include "src/core/input_codes.h"
#include "src/textentry/input_emails_internet.h"
#include "test/support/harness.h"
#include "test/support/loopback_server.h"

extern char** environ;

// The leak checker of the sanitizer build: OpenSSL keeps the per-thread random generators and
// error state of the transport's worker thread until the process ends.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:libcrypto.so\n"; }

namespace {

namespace fs = std::filesystem;
using vellmira::globals;
namespace input_mode = vellmira::input_mode;

// Serves HTTPS on 127.0.0.1 with the given certificate; the body of the last POST goes to
// the record file and the reply is "ok |sent| ok". It ends when its standard input closes,
// and after 120 s whatever happens.
constexpr const char* kServer = R"(
import http.server, os, ssl, sys, threading
cert, key, record = sys.argv[1:4]
class Handler(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        with open(record + ".part", "wb") as f:
            f.write(body)
        os.replace(record + ".part", record)
        reply = b"ok |sent| ok"
        self.send_response(200)
        self.send_header("Content-Length", str(len(reply)))
        self.end_headers()
        self.wfile.write(reply)
    def log_message(self, *args):
        pass
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
threading.Thread(target=server.serve_forever, daemon=True).start()
reader = threading.Thread(target=sys.stdin.read, daemon=True)
reader.start()
reader.join(120)
server.shutdown()
)";

int shell(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str());
}

// A certificate authority and three server certificates for 127.0.0.1: one it signed, one
// another authority signed, and one it signed for another host name.
struct Certificates {
  fs::path dir;
  bool made = false;

  Certificates() {
    char tmpl[] = "/tmp/vellmira-https-XXXXXX";
    if (::mkdtemp(tmpl) == nullptr) return;
    dir = tmpl;
    const std::string d = dir.string();
    const std::string key = "openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 ";
    auto ca = [&](const std::string& name) {
      return shell(key + "-x509 -keyout " + d + "/" + name + ".key -out " + d + "/" + name +
                   ".pem -subj /CN=" + name + " -addext basicConstraints=critical,CA:TRUE" +
                   " -addext keyUsage=critical,keyCertSign,cRLSign") == 0;
    };
    auto server = [&](const std::string& name, const std::string& ca_name, const std::string& san) {
      std::ofstream(dir / (name + ".ext")) << "subjectAltName=" << san << "\nbasicConstraints=CA:FALSE\n";
      return shell(key + "-keyout " + d + "/" + name + ".key -out " + d + "/" + name +
                   ".csr -subj /CN=" + name) == 0 &&
             shell("openssl x509 -req -days 2 -in " + d + "/" + name + ".csr -CA " + d + "/" +
                   ca_name + ".pem -CAkey " + d + "/" + ca_name + ".key -CAcreateserial -out " + d +
                   "/" + name + ".pem -extfile " + d + "/" + name + ".ext") == 0;
    };
    made = ca("trusted_ca") && ca("other_ca") && server("trusted", "trusted_ca", "IP:127.0.0.1") &&
           server("untrusted", "other_ca", "IP:127.0.0.1") &&
           server("wrong_name", "trusted_ca", "DNS:wrong-name.example");
  }
  ~Certificates() {
    std::error_code ec;
    if (!dir.empty()) fs::remove_all(dir, ec);
  }
};

// The server script as a child process; the port it listens on, 0 when it did not start.
class HttpsServer {
 public:
  HttpsServer(const fs::path& dir, const std::string& cert, const fs::path& record) {
    const std::string script = (dir / "server.py").string();
    std::ofstream(script) << kServer;
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0) return;
    if (::pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    const std::string c = (dir / (cert + ".pem")).string(), k = (dir / (cert + ".key")).string();
    const std::string r = record.string();
    std::vector<char*> argv = {const_cast<char*>("python3"), const_cast<char*>(script.c_str()),
                               const_cast<char*>(c.c_str()), const_cast<char*>(k.c_str()),
                               const_cast<char*>(r.c_str()), nullptr};
    if (::posix_spawnp(&pid_, "python3", &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    stdin_ = in[1];
    std::string line;
    char ch = 0;
    pollfd p{out[0], POLLIN, 0};
    while (pid_ > 0 && ::poll(&p, 1, 10'000) > 0 && ::read(out[0], &ch, 1) == 1 && ch != '\n')
      line += ch;
    ::close(out[0]);
    port_ = std::atoi(line.c_str());
  }
  ~HttpsServer() {
    if (stdin_ >= 0) ::close(stdin_);  // the server ends when its input closes
    if (pid_ > 0) {
      int status = 0;
      for (int i = 0; i < 200 && ::waitpid(pid_, &status, WNOHANG) == 0; ++i) ::usleep(10'000);
      if (::waitpid(pid_, &status, WNOHANG) == 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
      }
    }
  }
  int port() const { return port_; }

 private:
  pid_t pid_ = -1;
  int stdin_ = -1;
  int port_ = 0;
};

std::string read_file(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

TEST(ExportOverHttps, CertificateDecidesAndTheBodyIsTheForm) {
  Certificates certs;
  ASSERT_TRUE(certs.made) << "openssl could not make the certificates";
  struct Case {
    const char* cert;
    bool sent;
  };
  for (const Case& c : {Case{"trusted", true}, Case{"untrusted", false}, Case{"wrong_name", false}}) {
    const fs::path record = certs.dir / (std::string(c.cert) + ".body");
    HttpsServer server(certs.dir, c.cert, record);
    ASSERT_GT(server.port(), 0) << c.cert;

    vmtest::Harness h;
    globals::GL_INPUT = input_mode::kJoystick;
    globals::agreed_policy = 1;
    globals::string_email0 = "anna@example.com";
    engine::ui::install_event_system();
    ASSERT_TRUE(h.boot({.scene = "tests"}));
    h.run(2.3);
    engine::net::use_curl_transport();
    engine::settings::set_override("email_host", "https://127.0.0.1:" + std::to_string(server.port()));
    engine::settings::set_override("ca_file", (certs.dir / "trusted_ca.pem").string());
    vellmira::open_input_email(nullptr, "Reading: Anna & co", "<p>a+b</p>");
    h.run(1.6);
    h.key(engine::Key::Down);
    h.run(0.35);
    h.key(engine::Key::Return);
    h.run(0.8);
    ASSERT_EQ(h.requests().size(), 1u) << c.cert;
    ASSERT_TRUE(vmtest::frames_until(h, [] { return engine::net::pending_requests() == 0; })) << c.cert;
    h.run(0.7);
    if (c.sent) {
      EXPECT_TRUE(h.active("interok")) << c.cert;
      EXPECT_TRUE(h.played("rechnormal")) << c.cert;
      EXPECT_EQ(read_file(record), "myform_hash=" + engine::settings::get_string("form_hash") +
                                       "&myform_email=anna%40example.com&myform_subject=Reading%3A%20Anna%20%26%20co"
                                       "&myform_message=%3Cp%3Ea%2Bb%3C%2Fp%3E")
          << c.cert;
    } else {
      EXPECT_TRUE(h.active("interno")) << c.cert;
      EXPECT_EQ(h.text("int_message"), "Our server is experiencing a problem right now. Please try again later.")
          << c.cert;
      EXPECT_FALSE(fs::exists(record)) << c.cert;  // nothing reached the server
    }
  }
}

}  // namespace
