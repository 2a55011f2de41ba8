// The build check's HTTP client against nginx: what a sink throws comes out of the request, and the client
// serves the next request as usual.
#include "sync/http_client.h"

#include "support/nginx_server.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace kovalt {
namespace {

class CollectingSink : public ResponseSink {
 public:
  bool on_status(long status) override {
    this->status = status;
    return true;
  }
  bool on_body(std::span<const unsigned char> bytes) override {
    if (throw_on_body) throw std::runtime_error("the sink gave up");
    body.append(bytes.begin(), bytes.end());
    return true;
  }
  bool throw_on_body = false;
  long status = 0;
  std::string body;
};

TEST(HttpClient, AnExceptionOfTheSinkLeavesTheRequestAndTheClientStaysUsable) {
  test::TempDir root;
  test::write_file(root / "a.bin", "payload");
  test::NginxServer nginx(root.path());
  std::string error;
  const auto client = HttpClient::create({}, error);
  ASSERT_TRUE(client) << error;

  CollectingSink throwing;
  throwing.throw_on_body = true;
  EXPECT_THROW(client->get(nginx.url("/a.bin"), {}, std::nullopt, throwing), std::runtime_error);

  CollectingSink collecting;
  const auto outcome = client->get(nginx.url("/a.bin"), {}, std::nullopt, collecting);
  EXPECT_EQ(outcome.status, 200);
  EXPECT_FALSE(outcome.error);
  EXPECT_EQ(collecting.body, "payload");
}

}  // namespace
}  // namespace kovalt
