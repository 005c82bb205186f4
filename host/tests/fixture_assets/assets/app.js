document.getElementById("root").textContent = "fixture interface";
