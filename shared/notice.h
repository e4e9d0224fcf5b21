// The programs' notice: product name, version and the maker's line. Printed
// when the host cannot start and when either program's screen closes.
#pragma once

namespace velt {

inline constexpr const char* kHostVersion = "1.26svV";
inline constexpr const char* kUtilityVersion = "1.26svN";
// The maker's notice, shown alone at row 23 when a screen closes.
inline constexpr const char* kMakerNotice = "Linux 版 (C) 碧燈 開発チーム";
// The host's full notice line: product name, version and maker's notice.
inline constexpr const char* kHostNoticeLine = "「碧燈」 Ver 1.26svV  Linux 版 (C) 碧燈 開発チーム\r\n";

}  // namespace velt
