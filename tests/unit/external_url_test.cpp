#include "shell/external_url.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ExternalUrl, only_web_mail_and_phone_addresses_leave_the_program) {
  const char* opened[] = {
      "https://jobs.example.org/offer/42?ref=mail#apply",
      "http://example.org",
      "HTTPS://EXAMPLE.ORG/",
      "Http://example.org:8080/",
      "https://[::1]:8443/",
      "mailto:jobs@example.org?subject=Bewerbung",
      "MAILTO:ana@example.org",
      "tel:+41-44-123-45-67",
  };
  for (const char* url : opened) EXPECT_TRUE(shell::check_external_url(url)) << url;
}

TEST(ExternalUrl, files_custom_schemes_and_odd_addresses_are_refused_with_a_reason) {
  const std::string prefix = "URL not opened outside the application: ";
  const std::pair<std::string, std::string> refused[] = {
      {"file:///home/ana/Downloads/invoice.desktop",
       "the scheme file is not one of http, https, mailto, tel"},
      {"FILE:///etc/passwd", "the scheme file is not one of http, https, mailto, tel"},
      {"File://localhost/home/ana/.ssh/id_rsa",
       "the scheme file is not one of http, https, mailto, tel"},
      {"fIlE:/home/ana/cv.pdf", "the scheme file is not one of http, https, mailto, tel"},
      {"smb://server/share", "the scheme smb is not one of http, https, mailto, tel"},
      {"ms-settings:privacy", "the scheme ms-settings is not one of http, https, mailto, tel"},
      {"javascript:alert(1)", "the scheme javascript is not one of http, https, mailto, tel"},
      {"data:text/html,<b>x</b>", "the scheme data is not one of http, https, mailto, tel"},
      {"selo://localhost/index.html", "the scheme selo is not one of http, https, mailto, tel"},
      {"steam://run/1", "the scheme steam is not one of http, https, mailto, tel"},
      {"/etc/passwd", "it is not an absolute URL"},
      {"~/Downloads/x.sh", "it is not an absolute URL"},
      {"", "it is not an absolute URL"},
      {":https://example.org", "it is not an absolute URL"},
      {"1http://example.org", "it is not an absolute URL"},
      {" file:///etc/passwd", "it contains spaces or control characters"},
      {"https://example.org/\nfile:///etc/passwd", "it contains spaces or control characters"},
      {std::string("https://example.org/") + '\0' + "file",
       "it contains spaces or control characters"},
      {"https:example.org", "a web address needs a host"},
      {"https://", "it is not an absolute URL"},
      {"https:///etc/passwd", "a web address needs a host"},
      {"https://:443/", "it is not an absolute URL"},
      {"https://jobs.example.org@evil.example/", "it carries a user name or password"},
      {"https://ana:secret@example.org/", "it carries a user name or password"},
      {"mailto:", "it names no recipient"},
      {"tel:", "it names no recipient"},
  };
  for (const auto& [url, reason] : refused) {
    const util::Status status = shell::check_external_url(url);
    ASSERT_FALSE(status) << url;
    EXPECT_EQ(status.error(), prefix + reason) << url;
  }
}

TEST(ExternalUrl, mail_leaves_without_the_files_it_asks_the_mail_client_to_attach) {
  const std::pair<const char*, const char*> cases[] = {
      {"mailto:a@b?attach=/root/.ssh/id_rsa", "mailto:a@b"},
      {"mailto:a@b?subject=Hi&attach=/etc/passwd&body=x", "mailto:a@b?subject=Hi&body=x"},
      {"mailto:a@b?ATTACHMENT=file:///etc/shadow", "mailto:a@b"},
      {"MailTo:a@b?Attach=%2Fetc%2Fpasswd&cc=c@d", "MailTo:a@b?cc=c@d"},
      {"mailto:a@b?%61ttach=/etc/passwd", "mailto:a@b"},
      {"mailto:a@b?%41TTACHMENT=/etc/passwd", "mailto:a@b"},
      {"mailto:a@b?%2561ttach=/etc/passwd", "mailto:a@b"},
      {"mailto:a@b?attach%20=/etc/passwd", "mailto:a@b"},
      {"mailto:a@b?attach", "mailto:a@b"},
      {"mailto:a@b?subject=x;attach=/etc/passwd", "mailto:a@b?subject=x"},
      {"mailto:a@b?subject=x?attach=/etc/passwd", "mailto:a@b?subject=x"},
      {"mailto:a@b?subject=x#&attach=/etc/passwd", "mailto:a@b?subject=x#"},
      {"mailto:a@b?attach=1&attachment=2&subject=kept", "mailto:a@b?subject=kept"},
      // What only looks like the name stays.
      {"mailto:a@b?attached=1&body=attach%3D/etc/passwd",
       "mailto:a@b?attached=1&body=attach%3D/etc/passwd"},
      {"mailto:attach@example.org", "mailto:attach@example.org"},
      {"mailto:a@b?subject=Bewerbung", "mailto:a@b?subject=Bewerbung"},
      // Only mail clients attach files.
      {"https://example.org/?attach=/etc/passwd", "https://example.org/?attach=/etc/passwd"},
      {"tel:+41?attach=x", "tel:+41?attach=x"},
  };
  for (const auto& [url, handed_on] : cases) {
    EXPECT_EQ(shell::without_mail_attachments(url), handed_on) << url;
  }
}

}  // namespace
