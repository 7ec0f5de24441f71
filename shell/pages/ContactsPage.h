#pragma once
// The contacts page in the main window: the navigation bar offers it, its left panel takes the
// navigation column while it is shown, and the address book's service for the mail code is installed.
class TfmBrisel;

void InstallContactsPage(TfmBrisel *window);
