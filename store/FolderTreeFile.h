#pragma once
// The folder tree file Folder7.xml (root "Tree2Xml", one nested "item" element per node, three
// numbered older copies) and the older binary form folder4.lw, read once to convert an old
// installation.
#include <QString>

class TFolderTree;
class TTreeNode;

enum class TreeLoadResult { Loaded, Missing, Failed };

// Deeper nesting in a tree file counts as damage (real trees are a few levels deep); a deeper tree is
// not written.
inline constexpr int MaxFolderTreeDepth = 256;

// Writes the tree to the file (default: Folder7.xml in the mail folder) after rotating its copies.
// Top-level nodes that are kept out, archived views or marked not-saved (search results) are left
// out with their children; a node without folder data means the tree cannot be written whole, and
// then nothing is written.
bool SaveTreeToXml(TFolderTree *tree, const QString &path = QString());

// Loads the tree from the file, or from the newest of its numbered copies that reads. Every attempt
// clears the tree first. keepCaptions: nodes keep their saved captions (bold when they differ from
// the folder name); else the caption is the folder name.
TreeLoadResult LoadTreeFromXml(TFolderTree *tree, const QString &path, bool keepCaptions,
                               QString *error = nullptr);
// One attempt with one file.
TreeLoadResult LoadTreeXmlFile(TFolderTree *tree, const QString &path, bool keepCaptions,
                               QString *error = nullptr);

// Builds the tree from folder4.lw below startNode (none: top level). Failed with the error text
// ("Falscher TreeView-Level (%d)" for a depth jump) for a damaged file.
TreeLoadResult LoadTreeFromStreamFile(const QString &path, TFolderTree *tree, TTreeNode *startNode,
                                      bool keepCaptions, QString *error = nullptr);
