#include "serve/host_check.h"

#include <gtest/gtest.h>

TEST(IsAllowedHost, NamesOfThisMachineOrTheAddressListenedOn) {
  struct Case {
    const char* served;
    const char* host;
    bool allowed;
  } cases[] = {
      {"127.0.0.1", "localhost:8390", true},
      {"127.0.0.1", "127.0.0.1:8390", true},
      {"127.0.0.1", "[::1]:8390", true},
      {"127.0.0.1", "[::1]", false},
      {"127.0.0.1", "localhost:8391", false},
      {"127.0.0.1", "localhost:08390", true},
      {"127.0.0.1", "localhost:", false},
      {"127.0.0.1", "rebound.example:8390", false},
      {"127.0.0.1", "127.0.0.2:8390", false},
      {"127.0.0.1", "[::1]:8390:1", false},
      {"::1", "[::1]:8390", true},
      {"192.168.1.20", "192.168.1.20:8390", true},
      {"192.168.1.20", "192.168.1.21:8390", false},
      // Listening on every address: any address, never a name.
      {"0.0.0.0", "192.168.1.21:8390", true},
      {"0.0.0.0", "[fe80::1]:8390", true},
      {"::", "10.1.2.3:8390", true},
      {"0.0.0.0", "rebound.example:8390", false},
      {"0.0.0.0", "1.2.3:8390", false},
      {"0.0.0.0", "1.2.3.256:8390", false},
      {"0.0.0.0", "[fe80::g]:8390", false},
      {"0.0.0.0", "0.0.0.0.example:8390", false},
  };
  for (const Case& c : cases) {
    // The port served is 8390 in each row and is compared as a number: 08390 passes, 8391 does
    // not.
    ServedAddress served{c.served, 8390};
    EXPECT_EQ(isAllowedHost(c.host, served), c.allowed) << c.served << " " << c.host;
  }
  // A host without a port means port 80, so plain localhost fits here while [::1] in the table is
  // refused on 8390.
  EXPECT_TRUE(isAllowedHost("localhost", ServedAddress{"127.0.0.1", 80}));
}

TEST(IsAllowedOrigin, OnlyPagesOfThisServer) {
  ServedAddress served{"127.0.0.1", 8390};
  EXPECT_TRUE(isAllowedOrigin("http://localhost:8390", served));
  EXPECT_TRUE(isAllowedOrigin("HTTP://LOCALHOST:8390", served));
  // An origin ends after its port, so one trailing slash is enough to refuse it.
  EXPECT_FALSE(isAllowedOrigin("http://localhost:8390/", served));
  EXPECT_FALSE(isAllowedOrigin("https://localhost:8390", served));
  EXPECT_FALSE(isAllowedOrigin("http://rebound.example:8390", served));
  EXPECT_FALSE(isAllowedOrigin("null", served));
  EXPECT_FALSE(isAllowedOrigin("http://", served));
}
