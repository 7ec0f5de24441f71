#pragma once
// The message list's popup "PMMails": the marks, label, reminder and note, copy, move, archive and
// delete, storage, save, properties and the sender's lists. A right click on a row that is not selected
// selects it first, so the popup acts on what it was opened over.
class QMenu;
class TfmBrisel;
class TFolderActions;
class TMessageActions;

QMenu *InstallListPopup(TfmBrisel *window, TMessageActions *messages, TFolderActions *folders);
