// The system's font finder: the file of a font family, as the system it runs on offers it (linux/: fontconfig, in a
// process of the program's own; windows/: the Windows fonts folder).
#pragma once

#include <string>

// Starts the font finder. On Linux a process of the program's own that looks fonts up through fontconfig for the rest
// of the run, so that a lookup neither holds up the game nor forks a process that runs threads: the entry starts it
// first thing, while the program has one thread, and it ends with the program, however that ends. Where it was never
// started (the platform without the entry), each lookup runs in a child of its own and is waited for. Where a lookup
// is only a look into a folder, there is nothing to start.
void StartFontFinder();
// Ends the font finder and forgets its answers; lookups then run as where it was never started.
void StopFontFinder();

// Asks for the file of Family and waits up to WaitMs for the answer from a finder that is ready to answer (none from
// one still reading its configuration); where no finder runs, looks it up at once and waits for that. True when the
// answer is in: File is then the file, or empty where the system has none for the name.
bool LookUpFontFile(const std::string& Family, int WaitMs, std::string& File);
// The answer for a family asked before, without waiting: true once it is in. True with File empty where no finder
// runs any more.
bool FontFileAnswered(const std::string& Family, std::string& File);
// The file for Family, waited for as long as a lookup may take; empty when the system has none, or its lookup fails.
std::string FontFileOf(const std::string& Family);
