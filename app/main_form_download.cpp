// File download of the main window: fetching a URL into the work folder.
#include "app/main_form.h"

namespace gs {

void TMainForm::AbortButtonClick() {}

}  // namespace gs
