#pragma once
// libcurl, loaded the first time a URL is parsed or fetched rather than when the program starts:
// its chain of libraries (TLS, Kerberos, LDAP, SSH, about a dozen shared objects the window does
// not otherwise load) would add several milliseconds before the first window, for work that only
// downloads and link decisions do.
#include <curl/curl.h>

namespace shell::http {

struct CurlLibrary {
  decltype(&curl_global_init) global_init;
  decltype(&curl_easy_init) easy_init;
  decltype(&curl_easy_cleanup) easy_cleanup;
  decltype(&curl_easy_setopt) easy_setopt;
  decltype(&curl_easy_perform) easy_perform;
  decltype(&curl_easy_getinfo) easy_getinfo;
  decltype(&curl_easy_strerror) easy_strerror;
  decltype(&curl_url) url;
  decltype(&curl_url_set) url_set;
  decltype(&curl_url_get) url_get;
  decltype(&curl_url_cleanup) url_cleanup;
  decltype(&curl_free) free;
};

// Loads the library on first use, from any thread. The package depends on it, so a library that
// cannot be loaded is fatal.
const CurlLibrary& curl();

}  // namespace shell::http
