#include "app/model/AppModel.hpp"

namespace corvane {

void AppModel::saveNames() {
    save(namesFile_, windowNames_.get(), "Couldn't save window names: ");
}

} // namespace corvane
