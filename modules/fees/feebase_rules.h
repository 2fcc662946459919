#pragma once

// The rules of the four fee base editors (categories, items, ticket kinds, ticket batches), apart
// from their widgets.

namespace tavu::core {
class Maintenance;
}

namespace tavu::fees {

// Categories: the code named "代码" in the duplicate check of the loaded rows.
void applyCategoryRules(core::Maintenance& m);
// Items: "收费项目代码"; a new item is enabled (IsEnabled 1) whatever the user does.
void applyItemRules(core::Maintenance& m);
// Ticket kinds: "票据类型代码".
void applyTicketStyleRules(core::Maintenance& m);
// Ticket batches: "票据识别码"; a new batch starts not public and not withdrawn ("F").
void applyTicketStoreRules(core::Maintenance& m);

} // namespace tavu::fees
