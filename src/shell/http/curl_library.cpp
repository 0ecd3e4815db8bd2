/*
 * Loads libcurl with dlopen at run time and fills a CurlLibrary table with pointers to the
 * functions the program calls. curl() builds that table on its first call and returns the same
 * table after that. A library or symbol that cannot be found ends the process.
 */
#include "shell/http/curl_library.h"

#include <dlfcn.h>

#include <string>

#include "util/fatal.h"

namespace shell::http {

namespace {

// The run-time name of the library the program is built against (libcurl4's).
constexpr const char* library_name = "libcurl.so.4";

template <class Function>
void bind(void* library, const char* name, Function& function) {
  // Each symbol is looked up and cast to its matching curl function's pointer type, so a returned
  // table never holds a null entry.
  void* symbol = dlsym(library, name);
  if (symbol == nullptr) util::fatal(std::string("Failed to find ") + name + " in " + library_name);
  function = reinterpret_cast<Function>(symbol);
}

CurlLibrary load() {
  // Never closed: handles and threads may use it until the process ends.
  void* library = dlopen(library_name, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) util::fatal("Failed to load libcurl", dlerror());
  CurlLibrary api{};
  bind(library, "curl_global_init", api.global_init);
  bind(library, "curl_easy_init", api.easy_init);
  bind(library, "curl_easy_cleanup", api.easy_cleanup);
  bind(library, "curl_easy_setopt", api.easy_setopt);
  bind(library, "curl_easy_perform", api.easy_perform);
  bind(library, "curl_easy_getinfo", api.easy_getinfo);
  bind(library, "curl_easy_strerror", api.easy_strerror);
  bind(library, "curl_url", api.url);
  bind(library, "curl_url_set", api.url_set);
  bind(library, "curl_url_get", api.url_get);
  bind(library, "curl_url_cleanup", api.url_cleanup);
  bind(library, "curl_free", api.free);
  return api;
}

}  // namespace

const CurlLibrary& curl() {
  // A function-local static is initialised once even when threads race, so concurrent first calls
  // load the library only once.
  static const CurlLibrary api = load();
  return api;
}

}  // namespace shell::http
