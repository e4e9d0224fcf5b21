// The programs' notice: product name, version and the maker's line. Printed
// when the host cannot start and when either program's screen closes.
#pragma once

namespace velt {

inline constexpr const char* kHostVersion = "1.26svV";
inline constexpr const char* kUtilityVersion = "1.26svN";
// The maker's notice, shown alone at row 23 when a screen closes and in the
// utility's title bar, which leaves it 13 columns.
inline constexpr const char* kMakerNotice = "(C) 碧燈開発";
// The host's full notice line: product name, version and maker's notice.
inline constexpr const char* kHostNoticeLine = "「碧燈」 Ver 1.26svV  (C) 碧燈開発\r\n";

}  // namespace velt
