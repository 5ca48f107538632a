// The last line of every box that stops an update: where the player finds
// the latest news of the service.
#pragma once

#include <string>

namespace gs {

inline std::wstring SeeServiceSiteText(const std::wstring& service_site_url) {
  return L"最新情報を" + service_site_url + L"にてご確認下さい。";
}

}  // namespace gs
