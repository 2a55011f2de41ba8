# Deployment values of the launcher: the one place where the server's addresses, links and keys are set.
# The defaults never reach beyond this machine: the game server, build storage, status document and the
# plain-HTTP update endpoint are on 127.0.0.1, links use reserved .example names. Override with -D at
# configure time for a real server.
set(KOVALT_SERVER_HOST "127.0.0.1" CACHE STRING "IPv4 address of the game server")
set(KOVALT_STORAGE_HOST "127.0.0.1" CACHE STRING "IPv4 address of the build storage (manifest, status, plain-HTTP updates)")
set(KOVALT_SITE_HOST "kovaltorska.example" CACHE STRING "Host of the server's web site")
set(KOVALT_DISCORD_URL "https://discord.example/kovaltorska" CACHE STRING "Invitation link of the server's chat")
set(KOVALT_SITE_URL "https://kovaltorska.example" CACHE STRING "The server's web site")
set(KOVALT_OWN_MOD_WORKSHOP_ID "3000000001" CACHE STRING "Steam Workshop item id of the server's own mod")
# minisign public key (Base64 of the two-line public key file) that release signatures must verify against.
set(KOVALT_UPDATE_PUBKEY
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgNkFDMzcxNjE1RkU3NTk2ClJXU1dkZjRWRmplc0JreW51RDJJQXo3Umhya0NGdWZkdGIybm5VWDY1SG4rVzFML2gvQzR3amxnCg=="
    CACHE STRING "Release-signing public key")
