// The browsers that refused to give their page addresses, as the settings window shows them.
#include "app/model/app_model.h"

namespace quillory {

void AppModel::copyRefusedBrowsers() {
    publish(refusedBrowsers_, addresses_.refusedNames(), &AppModel::refusedBrowsersChanged);
}

}  // namespace quillory
