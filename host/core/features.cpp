/*
 * Runs three feature installers in a fixed order, with the mail job last.
 */
#include "host/core/features.h"

#include "host/boards/mail_job.h"
#include "host/menus/personal_settings.h"
#include "host/realtime/access_log.h"

namespace velt {

void installFeatures() {
  installPersonalSettings();
  installAccessLog();
  installMailJob();
}

}  // namespace velt
