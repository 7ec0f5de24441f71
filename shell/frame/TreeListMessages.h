#pragma once
// The main window's message codes that the folder tree and the message list answer.
class TMessageHub;
class TfmBrisel;

void InstallTreeAndListHandlers(TMessageHub &hub, TfmBrisel *window);
