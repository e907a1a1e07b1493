/*
 * Checks how the text of a listen address becomes a host and a port, and which hosts call for a
 * warning. Parsed hosts come out bare and in short form, so the brackets that IPv6 needs in the
 * input are gone from the result. The last test ties the warning to the loopback check: it must be
 * empty for a loopback host and filled for the others.
 */
#include "serve/listen_address.h"

#include <gtest/gtest.h>

TEST(ParseListenAddress, ReadsEachForm) {
  struct Case {
    const char* text;
    const char* host;
    uint16_t port;
  } cases[] = {
      {"", "127.0.0.1", kDefaultServePort},
      {"8000", "127.0.0.1", 8000},
      {"0", "127.0.0.1", 0},
      {"65535", "127.0.0.1", 65535},
      {"127.0.0.2:80", "127.0.0.2", 80},
      {"localhost:81", "127.0.0.1", 81},
      {"0.0.0.0:8000", "0.0.0.0", 8000},
      {"[::1]:8000", "::1", 8000},
      {"[::]:0", "::", 0},
      {"[0:0:0:0:0:0:0:1]:9", "::1", 9},
  };
  for (const Case& c : cases) {
    ListenAddress address;
    std::string err;
    ASSERT_TRUE(parseListenAddress(c.text, &address, &err)) << c.text << ": " << err;
    EXPECT_EQ(address.host, c.host) << c.text;
    EXPECT_EQ(address.port, c.port) << c.text;
  }
}

TEST(ParseListenAddress, RefusesWhatIsNoAddress) {
  const char* cases[] = {
      "65536",      "-1",           "80a",         " 80",
      "127.0.0.1:", "127.0.0.1:x",  ":80",         "example.com:80",
      "::1:80",     "[::1]",        "[::1]80",     "[127.0.0.1]:80",
      "1.2.3:80",   "256.0.0.1:80", "[::1]:99999", "localhost",
  };
  for (const char* text : cases) {
    ListenAddress address;
    std::string err;
    EXPECT_FALSE(parseListenAddress(text, &address, &err)) << text;
    // The message must quote the refused text, so the user sees which argument was meant.
    EXPECT_NE(err.find(text), std::string::npos) << err;
    // A refused text leaves the defaults in place, even where one half was readable, as the host
    // in "[::1]:99999" is.
    EXPECT_EQ(address.host, "127.0.0.1") << text;
    EXPECT_EQ(address.port, kDefaultServePort) << text;
  }
}

TEST(ExposureWarning, OnlyForAddressesOtherMachinesReach) {
  struct Case {
    const char* host;
    bool loopback;
  } cases[] = {
      {"127.0.0.1", true},        {"127.1.2.3", true}, {"::1", true},
      {"::ffff:127.0.0.1", true}, {"0.0.0.0", false},  {"::", false},
      {"192.168.1.20", false},    {"10.0.0.1", false}, {"::ffff:10.0.0.1", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isLoopbackHost(c.host), c.loopback) << c.host;
    ListenAddress address;
    address.host = c.host;
    std::string warning = exposureWarning(address);
    EXPECT_EQ(warning.empty(), c.loopback) << c.host;
    if (!c.loopback) {
      EXPECT_NE(warning.find(hostInUrl(c.host)), std::string::npos) << warning;
    }
  }
}
