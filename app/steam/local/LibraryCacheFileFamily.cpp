/*
 * Numbers each distinct (app id, file name) pair from 0 in order of first request. Each call
 * returns a holder keyed by this family's id and that number, whose build calls the stored Build
 * with the pair.
 */
#include "app/steam/local/LibraryCacheFileFamily.h"

namespace kestrovin {

LibraryCacheFileFamily::LibraryCacheFileFamily(Build build)
    : m_build(std::move(build))
{
}

LibraryCacheFileFamily::Member LibraryCacheFileFamily::operator()(int appId, const QString& fileName) const
{
    const auto key = std::make_pair(appId, fileName);
    auto found = m_members.find(key);
    if (found == m_members.end())
        found = m_members.emplace(key, int(m_members.size())).first;
    const int member = found->second;
    const Member::FamilySpec spec([build = m_build, appId, fileName](Ref ref, int) {
        return build(std::move(ref), appId, fileName);
    });
    return Member::familyMember(ElementKey{id(), member}, spec, member);
}

} // namespace kestrovin
