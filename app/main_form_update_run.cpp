// The update run of the main window: confirmation, update information file,
// its commands.
#include "app/main_form.h"

namespace gs {

void TMainForm::GetButtonClick() {}

}  // namespace gs
