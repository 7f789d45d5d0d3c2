// The fonts the design names are Windows fonts; metric-compatible free fonts stand in for them.
#pragma once

namespace Fonts {

// Arial and MS Sans Serif -> Liberation Sans, Arial Narrow -> Liberation Sans Narrow.
void installSubstitutions();

}  // namespace Fonts
