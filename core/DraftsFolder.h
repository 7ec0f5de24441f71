#pragma once
// The drafts folder as a send needs it. Main thread only.
class TTreeNode;

// "Entwurf": made below "lokale Ordner" at its place among the standard folders when the tree lacks it
// (a send stores its message there first). Null without a local root.
TTreeNode *EnsureDraftsNode();
