/*
 * Joins the application's generated parts into one context.
 */
#include "generated.hpp"

namespace morvela::generated {

// Arguments evaluate in unspecified order, so none may depend on another.
vireo::Context context() { return vireo::Context(config(), package_info(), permissions(), assets(), default_icon()); }

}  // namespace morvela::generated
