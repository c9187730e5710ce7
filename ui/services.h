// What the feature folders (discovery, panel, menu, lang) ask of the
// application shell, which provides it: moving between the two panels.
#pragma once

// Back from the main panel to the scan panel: closes the port, hides the
// main panel, scans again and shows the scan panel.
void Return_To_Scan();
// (Re)fills the scan panel's port list and restores the saved language.
void Scan_Form_initial();
