#include "Wenk_Intf.h"

// Interim: the layer is being built; the owner is what SetOwner gave.
CWenkInf* CWenk_Intf_Impl::GetOwner() {
    return m_Owner;
}
