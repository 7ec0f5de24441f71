#pragma once
// The main window's side of the rule settings: "Filterregeln" of the Extras page opens them.
class TMessageHub;
class TfmBrisel;

void InstallRulesActions(TMessageHub &hub, TfmBrisel *window);
