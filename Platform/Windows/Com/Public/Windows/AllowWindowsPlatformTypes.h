// Brackets the inclusion of Windows headers, as the engine asks; nothing to do on the stand-in.
#pragma once
