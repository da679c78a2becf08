const { invoke } = window.__VIREO_INTERNALS__;

let greetInputEl;
let greetMsgEl;

async function greet() {
  // Commands are described at https://vireo.example/develop/calling-native-code
  greetMsgEl.textContent = await invoke("greet", { name: greetInputEl.value });
}

window.addEventListener("DOMContentLoaded", () => {
  greetInputEl = document.querySelector("#greet-input");
  greetMsgEl = document.querySelector("#greet-msg");
  document.querySelector("#greet-form").addEventListener("submit", (e) => {
    e.preventDefault();
    greet();
  });
});
