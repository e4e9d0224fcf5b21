// The ID list: every member, the most recent visitor first.
#pragma once

namespace velt {

// Lists the members in member-list order (last login date, ID, log name).
// With admin set each line starts with the member number, the signup form
// number, the level and the rights word. Menu kinds 51 (admin false) and
// 52 (admin true); also offered before an ID question.
void showIdList(bool admin);

}  // namespace velt
