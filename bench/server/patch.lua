-- wrk script: PATCH requests spread over the note ids the benchmark seeded.
-- env: TINDRAL_TOKEN (bearer token), TINDRAL_NOTES (how many ids: note-0 .. note-N-1)
local token = os.getenv("TINDRAL_TOKEN")
local notes = tonumber(os.getenv("TINDRAL_NOTES") or "200")
local counter = 0

request = function()
  counter = counter + 1
  local id = "bench-note-" .. (counter % notes)
  local body = '{"content":"enc:v1:' .. string.rep("c", 600) .. counter .. '"}'
  return wrk.format("PATCH", "/api/notes/" .. id, {
    ["Authorization"] = "Bearer " .. token,
    ["Content-Type"] = "application/json",
  }, body)
end
